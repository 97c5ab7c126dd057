#pragma once

class Defaults;
class HostStore;

// The first-run intro of the application, in the kit's one intro window.
namespace QuillmereIntro {

// Opens "Welcome to Quillmere" on its first page, or brings the open intro forward on the
// page it shows. Its choices and import go to store and settings.
void open(HostStore &store, Defaults &settings);

} // namespace QuillmereIntro
