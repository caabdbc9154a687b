"""What every level tool does with its command line before its work: `--help` (or `-h`) prints the
tool's description and usage and ends it, writing nothing; a module the tools share says what it
is for when run on its own."""
import os
import sys


def answer_help(doc, argv=None):
    """Prints `doc` and ends the tool when its command line asks for help."""
    argv = sys.argv[1:] if argv is None else argv
    if "--help" in argv or "-h" in argv:
        print((doc or "").strip())
        sys.exit(0)


def module_only(doc, used_by):
    """For a module the tools import: its description on --help; run alone, a line saying which
    tools use it, and exit code 2."""
    answer_help(doc)
    name = os.path.basename(sys.argv[0])
    print(f"{name} is a module of the level tools ({used_by}); it does nothing on its own. "
          f"See {name} --help.", file=sys.stderr)
    sys.exit(2)


if __name__ == "__main__":
    module_only(__doc__, "the command line of every level tool")
