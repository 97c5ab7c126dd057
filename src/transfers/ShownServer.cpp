#include "transfers/ShownServer.h"

ShownServer::~ShownServer() = default;
