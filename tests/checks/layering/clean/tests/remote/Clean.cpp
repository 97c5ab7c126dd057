// A test that includes a folder of src/ and a fixture by name.
#include "SshdFixture.h"
#include "remote/SFTPBatch.h"
