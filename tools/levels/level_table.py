"""Reads docs/levels.md, the table the all-levels check writes, for the tools that work from it."""
import sys


def read_table(path, column):
    """Rows of the level table as dicts keyed by the header's column names; ends the tool with a
    message when the file holds no table with `column`."""
    rows, header = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if header is None:
                header = cells
            elif not set(cells[0]) <= set("-"):
                rows.append(dict(zip(header, cells)))
    if not header or column not in header:
        sys.exit(f"{path}: no table with a {column} column")
    return rows


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.module_only(__doc__, "read by coin_worth.py and plot_difficulty.py")
