// The request definition file "ostrel.xml": language, named command-line values and field
// states of the data page.
#pragma once

#include "form/data/AppSettings.h"

namespace ostrel {

/// Reads the definition file named by the settings into them: Ostrel/language into the
/// language code, every child of Ostrel/CommandLine into the command-line map (in document
/// order, a later one replacing an earlier one), every Ostrel/DataPages/DataField with a
/// fieldname into the field states. Returns 1 when the file was loaded, 0 when there is no
/// file or it is not well-formed XML; then nothing of it applies. For a file that exists but
/// cannot be read, `problem` (when given) receives one line: the file and the parser's reason.
int ReadDefinitionFile(TAppSettings& settings, QString* problem = nullptr);

} // namespace ostrel
