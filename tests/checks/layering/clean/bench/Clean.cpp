// A benchmark that includes a folder of src/ and its own helper.
#include "BenchSummary.h"
#include "files/FileBrowser.h"

#include <QTest>
