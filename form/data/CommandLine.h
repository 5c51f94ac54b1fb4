// The form program's command line: tokens name=value separated by blanks, double quotes
// toggling whether a blank belongs to the token. The named values go into the command-line map
// of TAppSettings; guilang and reqfile also set the language code and the output path.
#pragma once

#include "form/data/AppSettings.h"

#include <QStringList>

#include <istream>

namespace ostrel {

/// Rebuilds one command-line text from separate process arguments (without the program
/// name): the arguments joined by one blank, an argument that holds a blank enclosed in double
/// quotes. Quote characters inside an argument are dropped (the scanner never keeps them) and
/// empty arguments are left out, so that ParseCommandLine gives back the arguments as tokens.
QString CommandLineTextFromArguments(const QStringList& arguments);

/// The command-line text of this process, rebuilt from its arguments after the program name
/// (empty when there is no application object).
QString ProgramCommandLineText();

/// Splits a command-line text into its tokens with the quote-toggling scanner.
QStringList ScanCommandLine(const QString& text);

/// Adds the tokens of `text` to the command-line map (a later token replaces an earlier value).
void ParseCommandLine(TAppSettings& settings, const QString& text);
/// The same for this process's command line.
void ParseCommandLine(TAppSettings& settings);

/// Copies the map's guilang (even an empty one) into the language code and reqfile into the
/// output path.
void ApplyCommandLine(TAppSettings& settings);

/// The passwd value "-" stands for the password on standard input, where it stays out of the
/// process list: replaces it with the first line of `input` (without its line ending; empty when
/// the input ends at once). Any other value, or none, leaves `input` unread.
void ReadPasswordFromInput(TAppSettings& settings, std::istream& input);

/// Sets GuiLanguage from the language code: "cz" Czech, "sk" Slovak, "en" English, in any
/// letter case; any other code leaves the language as it is.
void SelectGuiLanguage(const TAppSettings& settings);

/// Looks `key` up in the process's command-line map: found, copies the value into `out` and
/// returns 1; not found, returns 0 and leaves `out` unchanged.
int GetCommandLineValue(const QString& key, QString& out);
/// Inserts or replaces an entry of the process's command-line map.
void SetCommandLineValue(const QString& key, const QString& value);

} // namespace ostrel
