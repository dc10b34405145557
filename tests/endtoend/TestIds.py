"""The end-to-end tests as ctest runs them, one test method each, as unittest's own loader
lists them; a method that goes through one of its module's tables named below runs once per
entry of that table, given only that entry.

  TestIds.py list MODULE[:TABLE,...]...   one line 'MODULE NAME ID TABLE INDEX' per run
      (TABLE and INDEX '-' for a whole method): NAME is the method's name, with the entry's
      INDEX (from 1) after it for a method that goes through TABLE. A module whose tests cannot
      be listed (it does not import) gets 'MODULE - MODULE - -': it still runs, whole, and
      fails as a test, saying why. A table the module does not have splits nothing.
  TestIds.py run ID [TABLE INDEX]          runs the test ID by unittest's own runner (as
      python -m unittest -v ID), its module's TABLE cut to its entry INDEX.
Run with this folder on PYTHONPATH.
"""
import importlib
import sys
import unittest

sys.dont_write_bytecode = True


def Tests(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from Tests(item)
        else:
            yield item


def NamesOf(test):
    """The global names that the test's method reads."""
    method = getattr(type(test), test._testMethodName)
    return set(getattr(getattr(method, "__code__", None), "co_names", ()))


def List(arguments):
    loader = unittest.TestLoader()
    for argument in arguments:
        module, _, tables = argument.partition(":")
        tables = [table for table in tables.split(",") if table]
        try:
            tests = list(Tests(loader.loadTestsFromName(module)))
        except Exception as error:   # the module's own failure, which its run shows
            sys.stderr.write("%s: %s\n" % (module, error))
            tests = []
        if not tests or loader.errors or any(test.id().startswith("unittest.") for test in tests):
            loader.errors = []
            print("%s - %s - -" % (module, module))
            continue
        loaded = sys.modules[module]
        for test in tests:
            name = test.id().rpartition(".")[2]
            split = [table for table in tables if table in NamesOf(test) and isinstance(getattr(loaded, table, None), list)]
            if not split:
                print("%s %s %s - -" % (module, name, test.id()))
                continue
            for index in range(1, len(getattr(loaded, split[0])) + 1):
                print("%s %s.%d %s %s %d" % (module, name, index, test.id(), split[0], index))


def Run(identifier, table=None, index=None):
    if table is not None:
        module = importlib.import_module(identifier.split(".")[0])
        entries = getattr(module, table)
        setattr(module, table, [entries[int(index) - 1]])
        print("%s: %s cut to its entry %s, %r" % (identifier, table, index, entries[int(index) - 1]))
    unittest.main(module=None, argv=["unittest", "-v", identifier])


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "list":
        List(sys.argv[2:])
    elif len(sys.argv) in (3, 5) and sys.argv[1] == "run":
        Run(*sys.argv[2:])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)
