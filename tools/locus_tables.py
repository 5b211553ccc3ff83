"""The built-in loci as src/locus/locus_tables.h holds them, for the tools that derive tables from them."""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent


def loci():
    """{2: [(x, y), ...342], 10: [...]}: the doubles the engine uses, read back from their shortest text."""
    text = (ROOT / "src/locus/locus_tables.h").read_text()
    tables = {}
    for name, degrees in (("kLocusCie1931", 2), ("kLocusCie1964", 10)):
        body = text[text.index(name):]
        body = body[:body.index("};")]
        tables[degrees] = [(float(x), float(y)) for x, y in re.findall(r"\{([-0-9.e]+), ([-0-9.e]+)\}", body)]
        assert len(tables[degrees]) == 342, name
    return tables
