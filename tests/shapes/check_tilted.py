#!/usr/bin/python3
"""Runs dxfcollapse on the tilted drawings and checks each entity's plan view with the sampled
checker (plan_view.py sampled), which does not care about type.

First it checks the checker: it must accept the projection worked out in FIXTURES/checker/
(tilted_checker_right.dxf) and reject every projection made wrong on purpose there
(tilted_checker_wrong_*.dxf). Then, for every drawing in FIXTURES and FIXTURES/binary/:

- under dxfcollapse --plain, every entity its report calls tilted must move in the plan (so
  that the drawing proves something: it fails where the tool does not project);
- dxfcollapse --report=FILE INPUT OUTPUT must end with status 4 exactly when its JSON report
  lists an entity as not kept, and with 0 otherwise;
- every entity the report does not list as not kept must keep its plan view (within 1e-9 of
  the drawing's size; within 1e-6 for those reported approximated) and lie flat, whatever type
  it became; a block reference whose block holds an entity not kept is left out with it, one
  whose block holds an approximated entity is compared within 1e-6;
- every line of EXPECTATIONS (DRAWING HANDLE OUTCOME, OUTCOME one of projected, approximated,
  kept, not kept; DRAWING as named under FIXTURES, e.g. binary/tilted_curves_r2000.dxf) must
  hold: the report gives the entity that outcome.

An entity's outcome in the report is its "outcome" (projected, approximated, kept or not kept);
without one, the first string of its JSON object that starts with one of those, and without
that, its "kept" flag. While the tool leaves tilted entities to the plain rule this checks
little (they are all not kept); it tightens by itself as projections land.

Usage: check_tilted.py DXFCOLLAPSE FIXTURES EXPECTATIONS
Needs python3-ezdxf (/usr/bin/python3). Status 1 when a check fails.
"""

import glob
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ezdxf  # noqa: E402
import plan_view  # noqa: E402

def read_expectations(path):
    """{(drawing, handle): outcome} from the expectation list; # starts a comment."""
    expected = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            drawing, handle, outcome = (line.split(None, 2) + ["", ""])[:3]
            if outcome not in plan_view.OUTCOMES:
                raise SystemExit(f"{path}:{number}: the outcome must be one of"
                                 f" {', '.join(plan_view.OUTCOMES)}: {line}")
            expected[(drawing, handle.upper())] = outcome
    return expected


class Run:
    def __init__(self):
        self.failures = 0

    def fail(self, name, what, details=()):
        print(f"FAIL {name}: {what}")
        for line in list(details)[:20]:
            print(f"      {line}")
        self.failures += 1


def check_checker(run, fixtures):
    folder = os.path.join(fixtures, "checker")
    source = os.path.join(folder, "tilted_checker.dxf")
    right = os.path.join(folder, "tilted_checker_right.dxf")
    results = plan_view.sampled_comparison(source, right)
    wrong = [f"{r.label()}: {'; '.join(r.problems)}" for r in results if not r.ok]
    if wrong or not results:
        run.fail("checker/tilted_checker_right.dxf", "the checker rejects the right projection",
                 wrong)
    else:
        worst = max(r.distance for r in results)
        print(f"ok   checker/tilted_checker_right.dxf: accepted ({len(results)} entities, the"
              f" farthest {worst:.3g} apart, tolerance {results[0].tolerance:.3g})")
    wrongs = sorted(glob.glob(os.path.join(folder, "tilted_checker_wrong_*.dxf")))
    if not wrongs:
        run.fail("checker", "no wrong projections to reject")
    for path in wrongs:
        name = "checker/" + os.path.basename(path)
        caught = [r for r in plan_view.sampled_comparison(source, path) if not r.ok]
        if caught:
            print(f"ok   {name}: rejected: {caught[0].label()}: {'; '.join(caught[0].problems)}")
        else:
            run.fail(name, "the checker accepts a projection made wrong on purpose")


def check_plain(run, dxfcollapse, fixtures, name, work):
    """The drawing proves something: under the plain rule (--plain) every entity the report
    calls tilted moves in the plan, as the checker sees it."""
    path = os.path.join(fixtures, name)
    output = os.path.join(work, "plain_" + name.replace("/", "_"))
    report_path = output + ".json"
    done = subprocess.run([dxfcollapse, "--plain", f"--report={report_path}", path, output],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0 or not os.path.exists(report_path):
        run.fail(name, f"dxfcollapse --plain ended with status {done.returncode}",
                 done.stdout.splitlines())
        return None
    with open(report_path, encoding="utf-8") as f:
        drawings = json.load(f)["drawings"]
    tilted = {e.get("handle", "").upper() for e in drawings[0].get("entities", [])
              if e.get("class") == "tilted"}
    results = plan_view.sampled_comparison(path, output, whether_only=True)
    stays = [r.label() for r in results if r.handle.upper() in tilted and r.ok and not r.note]
    if stays:
        run.fail(name, "tilted entities that do not move under the plain rule prove nothing",
                 stays)
    return sum(1 for r in results if r.handle.upper() in tilted and not r.ok)


def check_drawing(run, dxfcollapse, fixtures, name, expected, work):
    path = os.path.join(fixtures, name)
    output = os.path.join(work, name.replace("/", "_"))
    report_path = output + ".json"
    done = subprocess.run([dxfcollapse, f"--report={report_path}", path, output],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not os.path.exists(report_path) or not os.path.exists(output):
        run.fail(name, f"dxfcollapse ended with status {done.returncode} and wrote no output"
                 " or no report", done.stdout.splitlines())
        return
    outcomes = plan_view.report_outcomes(report_path)
    not_kept = {h for h, o in outcomes.items() if o == "not kept"}
    status = 4 if not_kept else 0
    if done.returncode != status:
        run.fail(name, f"dxfcollapse ended with status {done.returncode}, expected {status}"
                 f" ({len(not_kept)} entities reported not kept)", done.stdout.splitlines())
        return

    for (drawing, handle), outcome in sorted(expected.items()):
        if drawing == name and outcomes.get(handle, "kept") != outcome:
            run.fail(name, f"entity {handle} is reported {outcomes.get(handle, 'kept')},"
                     f" expected {outcome}")

    skip, loose = plan_view.left_to_report(ezdxf.readfile(path), outcomes)
    results = plan_view.sampled_comparison(path, output, skip=skip, loose=loose)
    wrong = [f"{r.label()}: {'; '.join(r.problems)} (tolerance {r.tolerance:.3g})"
             for r in results if not r.ok]
    for (drawing, handle), outcome in sorted(expected.items()):
        if drawing == name and outcome in ("projected", "approximated") and \
                not any(r.handle.upper() == handle and not r.note for r in results):
            wrong.append(f"{handle}: expected {outcome} but the checker did not compare it")
    if wrong:
        run.fail(name, "plan views changed", wrong)
        return
    compared = sum(1 for r in results if r.handle.upper() not in skip and not r.note)
    notes = [r for r in results if r.note and r.handle.upper() not in skip]
    kinds = {o: sum(1 for v in outcomes.values() if v == o) for o in plan_view.OUTCOMES}
    moved = check_plain(run, dxfcollapse, fixtures, name, work)
    if moved is None:
        return
    print(f"ok   {name} (status {status}): {moved} tilted entities moved by --plain, {compared}"
          f" plan views kept, "
          + ", ".join(f"{n} {o}" for o, n in kinds.items() if n)
          + (f"; {len(notes)} without a sampled plan view" if notes else ""))


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    dxfcollapse, fixtures, expectations = sys.argv[1:]
    expected = read_expectations(expectations)
    run = Run()
    check_checker(run, fixtures)
    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(fixtures, "*.dxf")))
    names += sorted("binary/" + os.path.basename(p)
                    for p in glob.glob(os.path.join(fixtures, "binary", "*.dxf")))
    for drawing, _ in expected:
        if drawing not in names:
            run.fail(expectations, f"names a drawing that is not in {fixtures}: {drawing}")
    with tempfile.TemporaryDirectory(prefix="vantrel-tilted.") as work:
        for name in names:
            check_drawing(run, dxfcollapse, fixtures, name, expected, work)
    if run.failures:
        print(f"{run.failures} of the checks above failed")
        return 1
    print("every tilted drawing keeps the plan views the report says it keeps")
    return 0


if __name__ == "__main__":
    sys.exit(main())
