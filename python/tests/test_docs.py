"""Every pycon example of the README and docs/ runs as shown: doctests, outputs compared, the blocks of
one page in order in one namespace."""
import doctest
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGES = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


def pycon_blocks(page):
    return re.findall(r"^```pycon\n(.*?)^```", page.read_text(), flags=re.S | re.M)


@pytest.mark.parametrize("page", [p for p in PAGES if pycon_blocks(p)], ids=lambda p: p.name)
def test_the_examples_run_as_shown(page):
    namespace = {}
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    for n, block in enumerate(pycon_blocks(page)):
        test = doctest.DocTestParser().get_doctest(block, namespace, f"{page.name} block {n}", str(page), 0)
        runner.run(test, clear_globs=False)
        namespace = test.globs  # the next block sees what this one defined
    assert runner.failures == 0 and runner.tries > 0


def test_the_docstrings_run_as_shown():
    """Plain doctest.testmod, as a user runs it: each example imports what it uses."""
    import calcframe
    failures, tries = doctest.testmod(calcframe, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert failures == 0 and tries > 0


def test_every_public_function_and_method_has_a_docstring():
    import inspect

    import calcframe
    missing = []
    for name in calcframe.__all__:
        obj = getattr(calcframe, name)
        if not (inspect.isfunction(obj) or inspect.isclass(obj)):
            continue
        if not inspect.getdoc(obj):
            missing.append(name)
        if inspect.isclass(obj):
            for attr, member in vars(obj).items():
                if attr.startswith("_") or not (inspect.isfunction(member) or isinstance(member, property)):
                    continue
                if not (member.__doc__ or "").strip():
                    missing.append(f"{name}.{attr}")
    assert missing == []
