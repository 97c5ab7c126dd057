// A benchmark that names a project header as if it were a system one.
#include <remote/SFTPText.h>
