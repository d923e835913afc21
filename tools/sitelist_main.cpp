// quorvel-sitelist: the list publisher's companion. It shows how the program reads a list
// file and whether the publisher's server answers the way the program needs.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/commands.h"

namespace {

// Printed alone on standard error after a mistake and ahead of kHelp on standard output when help
// is asked for. The check and fetch lines repeat the usage texts of those commands, so a new
// option has to be added in both places.
constexpr std::string_view kUsage =
    "usage: quorvel-sitelist check [--json] FILE\n"
    "       quorvel-sitelist fetch [--host HOST] [--port PORT] [--dir DIR] [--json]\n"
    "       quorvel-sitelist builtin\n"
    "       quorvel-sitelist --help\n";

// Starts with an empty line because it is printed directly after kUsage. The limits of 31 and 63
// bytes are plain text here, while the warnings of the check command work theirs out from the
// record's field sizes; a change to the record needs this text edited by hand.
constexpr std::string_view kHelp =
    "\n"
    "Commands:\n"
    "  check FILE     read FILE exactly as the program reads its site list and show, line by line,\n"
    "                 what each line becomes; --json prints the same as one JSON object\n"
    "  fetch          fetch the list from the publisher's server as the program does at start-up\n"
    "  builtin        show the list copy built into the program\n"
    "\n"
    "The site list file (Website_sffb.txt)\n"
    "  The file is GBK text (code page 936), read byte for byte: no byte-order mark is recognised,\n"
    "  so save it without one. Lines end in LF or CR LF; a CR anywhere else is dropped, so a file\n"
    "  with CR-only line ends reads as one single line. A Ctrl-Z byte ends the file's text.\n"
    "\n"
    "  The list ends at the first empty line or at the end of the file; nothing after an empty\n"
    "  line is read. A line whose very first byte is \";\" is a comment (not when a blank comes\n"
    "  first). Every other line is an entry of four fields:\n"
    "\n"
    "      name=address=category=access\n"
    "\n"
    "    name      the entry's caption, shown in full; the program keeps its first 31 bytes for\n"
    "              the page it opens and the window title (a Chinese character takes 2 bytes)\n"
    "    address   the site's address, kept to its first 63 bytes; a bare host name is fine\n"
    "    category  0 = announcement sites and forums (first tab); any other = game server sites\n"
    "              (second tab)\n"
    "    access    0 = open the address directly; 1 = open the publisher's page about the site\n"
    "\n"
    "  Fields are separated by \"=\" and also by blanks (space, tab and other control bytes), and\n"
    "  blanks around a \"=\" are dropped. A name or address that holds a blank or a \"=\" must be\n"
    "  written between double quotes, with a quote inside written twice:  \"My \"\"best\"\" site\"=...\n"
    "  A line with fewer than four fields is skipped; fields after the fourth are ignored.\n"
    "  Everything after a NUL byte in a line is ignored.\n"
    "\n"
    "  Category and access are whole numbers: decimal (-2147483648 to 2147483647) or hexadecimal\n"
    "  after \"$\", \"x\" or \"0x\" (at most eight digits), with an optional sign. Anything else,\n"
    "  an empty field included, counts as 0, which puts the entry on the first tab.\n";

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name. The views point into argv, which lasts until the program ends, so
  // the commands may keep using them.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Has to precede the lines below, since front() and size() - 1 both need at least one argument.
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view command = args.front();
  // The arguments after the command name. For "check --json a.txt" these are two; for "builtin"
  // alone the span is empty, which RunBuiltin requires.
  const std::span<const std::string_view> rest(args.data() + 1, args.size() - 1);
  if (command == "check") return quorvel::sitelist::RunCheck(rest);
  if (command == "fetch") return quorvel::sitelist::RunFetch(rest);
  if (command == "builtin") return quorvel::sitelist::RunBuiltin(rest);
  // Help that was asked for goes to standard output with exit code 0, while a missing or unknown
  // command puts the usage on standard error and returns 2.
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage << kHelp;
    return 0;
  }
  std::cerr << "quorvel-sitelist: unknown command '" << command << "'\n" << kUsage;
  return 2;
}
