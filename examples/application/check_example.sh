#!/usr/bin/env bash
# Runs the example application as a user would: a machine made by
# vexl-print setup, the application with its scripted person (two pages
# printed, the settings read back), the job decoded and checked by
# vexl-dump; then the application without a person, which must fail
# cleanly at the prompt and leave its buffer alone.
#   check_example.sh <vexl-print> <vexl-dump> <application> <work folder>
set -uo pipefail
print=$1 dump=$2 application=$3 work=$4
machine="$work/machine"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAILED: $*"; exit 1; }

# Without a machine named the application says which variable to set.
out=$(env -u VEXL_MACHINE "$application"); status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "the application without VEXL_MACHINE exited $status"
grep -q "VEXL_MACHINE is not set" <<<"$out" || fail "the application without VEXL_MACHINE does not say so"

"$print" setup "$machine" >/dev/null || fail "vexl-print setup"
# A job printed before: the application's job must not take its id.
"$print" print "$machine" 1 >/dev/null || fail "vexl-print print"
export VEXL_MACHINE="$machine"

out=$("$application" --person); status=$?
echo "$out"
[ "$status" -eq 0 ] || fail "the application with a person exited $status"
grep -q "the preferences gave: paper 11, copies 3" <<<"$out" || fail "the person's choices did not come back"
grep -q "TZ16E140.DLL reads back: paper 11, copies 3" <<<"$out" || fail "the settings library did not read them back"
job=$(sed -n 's/^printed job \([0-9]*\)$/\1/p' <<<"$out")
[ "$job" = 2 ] || fail "the application's job has id '$job', not the first free one (2)"
file="$machine/C/standin/spool/job-$job.bin"
[ -s "$file" ] || fail "no job file $file"
summary=$("$dump" --summary --png "$work/pages" "$file"); status=$?
echo "$summary"
[ "$status" -eq 0 ] || fail "vexl-dump found the job malformed"
grep -q "pages: 2" <<<"$summary" || fail "the job has not two pages"
grep -a -q "@PJL SET PAPER=A5" "$file" || fail "the job does not print on A5"
grep -a -q "@PJL SET COPIES=3" "$file" || fail "the job does not print 3 copies"
[ -s "$work/pages/job-$job-page-2.png" ] || fail "vexl-dump drew no second page"

out=$("$application"); status=$?
echo "$out"
[ "$status" -eq 4 ] || fail "the application without a person exited $status (4 expected: a clean failure)"
grep -q "last error 1459 (no one to answer the dialog)" <<<"$out" || fail "no clear last error"
grep -q "the DEVMODE buffer was left as it was" <<<"$out" || fail "the caller's buffer was touched"
echo "the example application works"
