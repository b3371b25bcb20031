"""The README's "From Python" example runs as printed, on the shipped sample and a generated set."""

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(os.environ["RAYFOLD_SOURCE_DIR"])


def example():
    text = (ROOT / "README.md").read_text()
    section = text.split("\n## From Python\n", 1)[1].split("\n## ", 1)[0]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


@pytest.mark.parametrize("which", ["sample", "generated"])
def test_readme_example_runs(generated, tmp_path, which):
    directory = ROOT / "examples" / "sample" if which == "sample" else generated("current")
    script = tmp_path / "example.py"
    script.write_text(example())
    run = subprocess.run([sys.executable, str(script), str(directory)], cwd=tmp_path,
                         capture_output=True, text=True, check=True)
    # The sample's first pair: 6 points, 2 x 1 elements; the generated set: 10 points, 2 x 2.
    shape = "(6, 2, 1)" if which == "sample" else "(10, 2, 2)"
    points = "(6, 3)" if which == "sample" else "(10, 3)"
    assert f"channel matrices {shape} at positions {points}" in run.stdout
