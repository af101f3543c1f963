// Preference loading placeholders: the program starts from its defaults.
#include "shell/app.h"

#include "foundation/globals.h"
#include "platform/files.h"

namespace shell {

namespace {
// The preferences folder is kPrefFolderName inside the platform's Preferences folder; every load
// and save below looks there.
platform::FolderItem prefFolder() {
    return platform::SpecialFolder::Preferences().child(kPrefFolderName);
}
} // namespace

void Application::InitPref() {
    // This loop and the next line clear slots 0 to 27 and 30 and leave slots 28 and 29 as they
    // were.
    for (int i = 0; i <= 27; ++i) Globals::gPrefEx[i] = 0;
    Globals::gPrefEx[30] = 0;
    Globals::gPrefEx[Globals::gPrefEx_InEnc] = 1;
    Globals::gPrefEx[Globals::gPrefEx_OutEnc] = 1;
    Globals::gPrefExS[Globals::gPrefExS_TextCreator] = "ttxt";
}

// Resets to InitPref's defaults, then answers only whether the preferences folder exists as a
// folder; nothing is read from it.
bool Application::LoadPrefEx() {
    InitPref();
    return prefFolder().isFolder();
}

void Application::LoadPrefExTE() {}
bool Application::SavePrefEx() { return prefFolder().isFolder(); }

// Each of these three answers only whether its file exists in the preferences folder.
bool Application::LoadPrefQuil3() { return prefFolder().child("pref3").exists(); }
bool Application::LoadPrefQuil2() { return prefFolder().child("pref2").exists(); }
bool Application::LoadPrefQuil() { return prefFolder().child("pref").exists(); }
void Application::OpenPrefAdd() {}
bool Application::SavePrefQuil2() { return false; }

} // namespace shell
