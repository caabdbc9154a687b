"""The table of pieces in levels/README.md says what the pieces tileset, prefabs and game/ say."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "levels"))
import pieces_table  # noqa: E402


class PiecesTable(unittest.TestCase):
    def test_readme_table_is_current(self):
        self.assertEqual(pieces_table.main(["--check"]), 0,
                         "run python3 tools/levels/pieces_table.py and commit levels/README.md")

    def test_every_piece_leads_to_game_code(self):
        # A piece with nothing of game/ behind it is a name the code cannot be searched for.
        for line in pieces_table.table().splitlines()[2:]:
            if not line.startswith("| Respawn |"):
                self.assertIn("(game/", line)

    def test_table_follows_a_component_moved_to_another_room(self):
        with tempfile.TemporaryDirectory() as root:
            for sub in ("levels", "assets/prefabs", "game/hazards"):
                os.makedirs(os.path.join(root, sub))
            with open(os.path.join(root, "levels", "pieces.tsj"), "w") as f:
                f.write('{"tiles": [{"type": "Jaws"}]}')
            with open(os.path.join(root, "assets", "prefabs", "Jaws.json"), "w") as f:
                f.write('{"components": [{"type": "Press"}, {"type": "BoxCollider"}],'
                        ' "children": [{"name": "Left", "components": [{"type": "Hurt"}]},'
                        ' {"name": "Right", "components": [{"type": "Hurt"}]}]}')
            with open(os.path.join(root, "game", "hazards", "press.hpp"), "w") as f:
                f.write("class Press : public Component {};\nclass Hurt final : public Component {};\n")
            rows = pieces_table.table(root).splitlines()
            self.assertIn("| Jaws | assets/prefabs/Jaws.json | `Press` (game/hazards/press), "
                          "`Hurt` on Left, Right (game/hazards/press) |", rows)


if __name__ == "__main__":
    unittest.main()
