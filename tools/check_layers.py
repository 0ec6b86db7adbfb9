#!/usr/bin/env python3
"""Checks that the portable code's includes run down its layers, that it includes no
header but the C++ standard library's, and that each layer's CMake library links only
the libraries of layers below it. Usage: check_layers.py [SOURCE_ROOT]. Prints each
include or link against the order and exits 1 when there is one.

The layers, bottom first (the README's Layout says what each holds):
  ui, battle state, settings   each on its own: none includes another
  display                      the pictures and the drawing, over the three above
  battle                       the passes, reset and tick, over display
  shell                        the saver window, TWindowBattle, monitors, options
Platforms, tools, tests and benchmarks stand on top and may include any of them."""

import re
import sys
from pathlib import Path

# Each layer: the files it holds (a folder, or one file's stem in a folder) and the
# layers below it that it may include.
LAYERS = {
    "ui": {"holds": ["ui/"], "uses": []},
    "battle state": {"holds": ["battle/battle_state."], "uses": []},
    "settings": {"holds": ["settings/"], "uses": []},
    "display": {"holds": ["display/"], "uses": ["ui", "battle state", "settings"]},
    "battle": {"holds": ["battle/"], "uses": ["display", "ui", "battle state", "settings"]},
    "shell": {"holds": ["shell/"],
              "uses": ["battle", "display", "ui", "battle state", "settings"]},
}

# The C++20 standard library's headers: all that portable code may take from outside.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset charconv chrono cmath compare complex concepts
condition_variable coroutine deque exception execution expected filesystem format forward_list
fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
latch limits list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
source_location span sstream stack stdexcept stop_token streambuf string string_view
syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
""".split())

# A layer's CMake library: tolvane_ and its name with _ for spaces.
LIBRARIES = {"tolvane_" + name.replace(" ", "_"): name for name in LAYERS}
LINK = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer a file (a path relative to the root) belongs to, or None above them all.
    The longest matching holding wins: battle/battle_state.h is the state, not the
    passes."""
    best, best_len = None, -1
    for name, layer in LAYERS.items():
        for holding in layer["holds"]:
            if path.startswith(holding) and len(holding) > best_len:
                best, best_len = name, len(holding)
    return best


def faults(root):
    root = Path(root)
    found = []
    folders = sorted({h.split("/")[0] for l in LAYERS.values() for h in l["holds"]})
    for folder in folders:
        for file in sorted((root / folder).rglob("*")):
            if file.suffix not in (".h", ".cpp", ".inc") or not file.is_file():
                continue
            path = file.relative_to(root).as_posix()
            own = layer_of(path)
            allowed = {own, *LAYERS[own]["uses"]}
            for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, target = m.groups()
                if kind == "<":
                    if target not in STANDARD_HEADERS:
                        found.append(f"{path}:{number}: includes <{target}>, which is not "
                                     f"the C++ standard library's ({own} is portable code)")
                    continue
                theirs = layer_of(target)
                if theirs not in allowed:
                    where = f"the {theirs} layer" if theirs else "no portable layer"
                    found.append(f"{path}:{number}: includes \"{target}\", of {where}; "
                                 f"{own} may include only {', '.join(sorted(allowed))}")
    for m in LINK.finditer((root / "CMakeLists.txt").read_text()):
        library, linked = m.group(1), m.group(2).split()
        if library not in LIBRARIES:
            continue
        own = LIBRARIES[library]
        for other in linked:
            theirs = LIBRARIES.get(other)
            if theirs and theirs != own and theirs not in LAYERS[own]["uses"]:
                found.append(f"CMakeLists.txt: {library} links {other}, of the {theirs} "
                             f"layer, which is not below {own}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    found = faults(root)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
