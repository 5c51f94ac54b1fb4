/*
 * Decides from the arguments whether to show the help, show the version or run the form, and makes
 * the two texts. The help text takes the diagnostics variable's name and the no-display exit
 * status from the constants, so the text follows them when they change. The version line is
 * assembled at compile time from the version macro.
 */
#include "form/data/ProgramHelp.h"

#include "platform/DisplayCheck.h"
#include "version.h"

namespace ostrel {

TProgramRequest ProgramRequestOf(const QStringList& arguments)
{
    // Help is checked first, so "--version -h" gives the help; whole arguments are compared, so
    // "--help=x" runs the form.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")))
        return TProgramRequest::Help;
    if (arguments.contains(QStringLiteral("--version")))
        return TProgramRequest::Version;
    return TProgramRequest::Run;
}

QString ProgramHelpText()
{
    // The first arg() fills %1 with the variable's name and the second fills %2 with the exit
    // status.
    return QStringLiteral(
               "Usage: ostrel [NAME=VALUE]...\n"
               "The form program of a Kavisto activation request: the operator enters a "
               "client's\n"
               "data in its pages; ostrel checks them, shows a summary and writes the request "
               "data\n"
               "as XML. The quendel plug-in starts it with reqfile and passwd.\n"
               "\n"
               "Arguments:\n"
               "  reqfile=FILE   the file the request data are written to (without it ostrel "
               "asks)\n"
               "  passwd=TEXT    the revocation password the form is filled with\n"
               "  guilang=CODE   the language of the pages: cz, en or sk\n"
               "  KEY=TEXT       a default value for the field with the data key KEY (name,\n"
               "                 surname, street, city, zip, country, email, phonenum ...)\n"
               "\n"
               "Options:\n"
               "  -h, --help     show this help and exit\n"
               "  --version      show the version and exit\n"
               "\n"
               "ostrel reads its request definition file ostrel.xml from the current directory,\n"
               "or else from its own folder. %1=1 lets the browser engine's diagnostics\n"
               "through to standard error.\n"
               "\n"
               "Exit status: 0 (the file it writes is its result), %2 when no display can be\n"
               "reached.\n")
        .arg(QString::fromLatin1(DiagnosticsVariable))
        .arg(ExitNoDisplay);
}

QString ProgramVersionText()
{
    // Adjacent string literals join at compile time, which only works while the version macro is a
    // string literal.
    return QStringLiteral("ostrel " OSTREL_VERSION_STRING "\n");
}

} // namespace ostrel
