#pragma once

class Defaults;
class FileEditing;
class ServerSession;

// The server an editor reads and writes its file on, as the window's file composition hands it
// over: the server's session (its record, and the connection, which an open editor holds:
// BrowserHolds), its single files (none when it was composed without them: the editor then
// refuses to read or write) and the settings the editor's view reads.
struct EditedServer {
    ServerSession *session = nullptr;
    FileEditing *files = nullptr;
    const Defaults *settings = nullptr;
};
