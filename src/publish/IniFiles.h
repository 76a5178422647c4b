// The port-list file: an INI file beside the executable, read (never
// written) each time a WSDL document is requested.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "publish/Ports.h"

namespace publish {

// At most this many bytes of the file are read; a longer file is cut after
// its last line break within the limit, so no port comes from half a line.
inline constexpr std::size_t kMaxPortListFileSize = 1 << 20;

// Reads the file into `text`. Answers false, leaving `text` empty, when the
// file does not exist. Throws base::EFOpenError ("Impossible d'ouvrir le
// fichier ...", naming the file's base name only) when it exists but cannot
// be read as a file (a directory, a device, no permission, a read error),
// after writing the full path and the system's reason as a diagnostic line.
// Opens nothing but `fileName`.
bool ReadPortListFile(const std::string& fileName, std::string& text);

// The ports that the section `section` of INI `text` declares, in file
// order, as 8-bit text. Section and port names are compared ignoring ASCII case; sections
// of the same name count as one. Empty when the section is missing or holds
// no lines. Lines are trimmed; empty lines and lines beginning with ";" are
// skipped; lines before the first section are ignored. A port's address is
// the value of the section's first line with the same name; a line without
// "=" is a port with an empty name.
TPortList SectionPorts(std::string_view text, std::string_view section);

}  // namespace publish
