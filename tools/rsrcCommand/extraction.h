#pragma once
// One run of the tool: the PICT resources of a file's resource fork become
// FOLDER/PICT/<id>.tiff, all of them or none. FOLDER/PICT must not exist:
// the run makes it, and writes only into the folder it made.
#include <string>

enum class ExitCode {
    Ok = 0,
    BadArguments = 1,     // wrong argument count, or a type other than "PICT"
    SourceUnreadable = 2, // the file is missing or its fork cannot be read
    NoFork = 3,           // the file has no resource fork
    DamagedFork = 4,      // the fork's header or map is damaged
    DamagedPicture = 5,   // a picture is damaged, unsupported or too large
    WriteFailed = 6,      // the output folder is missing, its type folder exists, or a file cannot be written
};

struct Outcome {
    ExitCode code = ExitCode::Ok;
    std::string message;  // when not Ok
};

// A fork without resources of the type still gives the (empty) type folder.
Outcome extractResources(const std::string& file, const std::string& folder, const std::string& type);
