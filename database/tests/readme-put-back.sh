#!/usr/bin/env bash
# The README's lines that put a night's copy back into the database `zave` on the server, run as
# they stand there, on the test server of scripts/postgres-test-server.sh: two nights in a row,
# each with a workstation's connection open and the databases replaced before still there; then
# put-backs that fail at a step, each of which must leave `zave` as it was and taking
# connections; then the README's undo. Only what differs on this machine is changed: the
# server's address and port, the folder of the copies, `runuser -u postgres --` (a function that
# reaches the test server as its superuser) and the clock (`date` tells the night's time).
# Exits 77 (skipped) when no test server is given.
set -uo pipefail
root=${1:-$(dirname "$0")/../..}
readme="$root/README.md"

if [ -z "${ZAVE_TEST_PG_HOST:-}" ] || [ -z "${ZAVE_TEST_PG_PORT:-}" ] || [ -z "${ZAVE_TEST_PG_USER:-}" ]; then
    echo "skipped: no PostgreSQL test server is given (source scripts/postgres-test-server.sh)"
    exit 77
fi
host=$ZAVE_TEST_PG_HOST
port=$ZAVE_TEST_PG_PORT
superuser=$ZAVE_TEST_PG_USER

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
expect() {  # what, got, expected
    [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"
}

# The indented block of README.md (a paragraph whose every line is indented as code) holding a
# line that matches the pattern, without its indentation. Exactly one block must match.
readme_block() {
    awk -v pattern="$1" '
        function flush() {
            if (n > 0 && code && found) { count++; text = block }
            n = 0; code = 1; found = 0; block = ""
        }
        BEGIN { n = 0; code = 1; found = 0; count = 0 }
        /^[[:space:]]*$/ { flush(); next }
        {
            if ($0 !~ /^      /) code = 0
            if (index($0, pattern)) found = 1
            line = $0; sub(/^      /, "", line)
            block = block line "\n"; n++
        }
        END {
            flush()
            if (count != 1) { print "README.md has " count " code blocks with: " pattern > "/dev/stderr"; exit 1 }
            printf "%s", text
        }' "$readme"
}

putback=$(readme_block 'createdb --owner=zave zave_restored') || exit 1
undo=$(readme_block 'RENAME TO zave_undone_') || exit 1
dump=$(readme_block 'pg_dump --format=custom') || exit 1
case "$putback" in
    *'RENAME TO zave"'*) ;;
    *) echo "README.md: the put-back's block does not end in the rename into zave" >&2; exit 1 ;;
esac
grep -qF "\`runuser -u postgres -- dropdb zave_restored\`" "$readme" ||
    { echo "README.md does not say how to remove a zave_restored left behind" >&2; exit 1; }

work=$(mktemp -d /tmp/zave-readme-put-back-XXXXXX)
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
# The test server's password file and a line for the user `zave`, as a workstation's ~/.pgpass.
(umask 077 && { cat "${PGPASSFILE:-/dev/null}"; printf '%s:%s:*:zave:%s\n' "$host" "$port" "$password"; } >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
unset PGHOST PGPORT PGUSER PGDATABASE PGSERVICE

sql() {  # statement, as the server's superuser on its maintenance database
    psql -X -w -q -At -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U "$superuser" -d postgres -c "$1"
}
as_workstation() {  # statement, as a workstation: the user zave on the database zave
    psql -X -w -q -At -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U zave -d zave -c "$1"
}
# The databases the README's lines make, a line each: name, oid, whether it takes connections.
ours="datname IN ('zave', 'zave_restored', 'zave_replaced') OR datname LIKE 'zave\_replaced\_%' OR datname LIKE 'zave\_undone\_%'"
databases() { sql "SELECT datname || ' ' || oid || ' ' || datallowconn FROM pg_database WHERE $ours"; }
# A field of a database in a list of databases() ("" when it is not there).
oid_in() { awk -v name="$2" '$1 == name { print $2 }' <<<"$1"; }
open_in() { awk -v name="$2" '$1 == name { print $3 }' <<<"$1"; }

remove_all() {
    local name
    for name in $(sql "SELECT datname FROM pg_database WHERE $ours"); do
        sql "DROP DATABASE \"$name\" WITH (FORCE)"
    done
    sql "DROP ROLE IF EXISTS zave"
}
held=""
finish() {
    [ -n "$held" ] && kill "$held" 2>/dev/null
    remove_all
    rm -rf "$work"
}
trap finish EXIT

# The README's lines with this machine's server, folder of copies and clock; run in a subshell
# at the night's time ("YYYY-MM-DD HH:MM"). Prints their output; returns their status.
run_block() {  # block, night
    local block=$1 server="-h 192.0.2.10" folder=/backup/
    block=${block//"$server"/"-h $host -p $port"}
    block=${block//"$folder"/"$work/"}
    case "$block" in
        *192.0.2.10* | */backup/*) echo "the README's block names a server or folder the test does not replace" >&2; return 99 ;;
    esac
    (
        night=$2
        # shellcheck disable=SC2317  # both are called by the block, through eval
        runuser() {
            if [ "$1" != -u ] || [ "$2" != postgres ] || [ "$3" != -- ]; then
                echo "runuser $*: not as the README runs it" >&2
                return 99
            fi
            shift 3
            PGHOST=$host PGPORT=$port PGUSER=$superuser PGDATABASE=postgres "$@"
        }
        # shellcheck disable=SC2317
        date() { command date -d "$night" "$@"; }
        eval "$block"
    ) </dev/null 2>&1
}
# The put-back of the copy of that day's date.
put_back() {  # copy's date, night
    local block=$putback
    block=$(printf '%s' "$block" | sed -E "s#/backup/zave-[0-9]{4}-[0-9]{2}-[0-9]{2}\\.dump#/backup/zave-$1.dump#")
    run_block "$block" "$2"
}

# A workstation's connection to zave, open through the put-back; waits until it is open.
hold_connection() {  # name
    PGAPPNAME=$1 psql -X -w -q -h "$host" -p "$port" -U zave -d zave -c "SELECT pg_sleep(3600)" >/dev/null 2>&1 &
    held=$!
    local tries=0
    until [ "$(sql "SELECT count(*) FROM pg_stat_activity WHERE application_name = '$1' AND state = 'active'")" = 1 ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$held" 2>/dev/null; then
            fail "the connection $1 did not open"
            return
        fi
        sleep 0.1
    done
}
# The held connection must have been ended by the server.
expect_connection_ended() {  # name
    local left
    left=$(sql "SELECT count(*) FROM pg_stat_activity WHERE application_name = '$1'")
    expect "connections of $1 left after the put-back" "$left" 0
    [ "$left" = 0 ] || kill "$held" 2>/dev/null
    wait "$held"
    held=""
}

# zave takes connections and holds that note (and is the database of that oid); sets `now` to
# the list of databases.
expect_zave() {  # what, note[, oid]
    now=$(databases)
    expect "$1: zave takes connections" "$(open_in "$now" zave)" true
    expect "$1: what a workstation reads in zave" "$(as_workstation "SELECT note FROM night" 2>&1)" "$2"
    [ -z "${3:-}" ] || expect "$1: the database named zave" "$(oid_in "$now" zave)" "$3"
}

remove_all 2>/dev/null
sql "CREATE ROLE zave LOGIN PASSWORD '$password'" || exit 1
sql "CREATE DATABASE zave OWNER zave" || exit 1
as_workstation "CREATE TABLE night (id integer PRIMARY KEY, note text NOT NULL)" || exit 1
as_workstation "INSERT INTO night VALUES (1, 'made')" || exit 1

# Two nights: each takes its copy with the README's pg_dump line, a workstation changes the
# database after it, and the copy is put back while that workstation holds its connection.
declare -A replaced_oid
for day in 2025-03-14 2025-03-15; do
    night="$day 09:30"
    stamp="${day//-/_}_0930"
    echo "== night of $day"
    as_workstation "UPDATE night SET note = 'copied $day'" || exit 1
    output=$(run_block "$dump" "$night") || { echo "$output"; fail "$day: the README's pg_dump line failed"; break; }
    [ -s "$work/zave-$day.dump" ] || { fail "$day: the README's pg_dump line wrote no $work/zave-$day.dump"; break; }
    as_workstation "UPDATE night SET note = 'changed after the copy of $day'" || exit 1
    live=$(oid_in "$(databases)" zave)
    hold_connection "held-$day"
    output=$(put_back "$day" "$night")
    status=$?
    echo "$output"
    expect "$day: status of the put-back" "$status" 0
    expect_connection_ended "held-$day"
    expect_zave "$day" "copied $day"
    expect "$day: the database replaced is named for the night" "$(oid_in "$now" "zave_replaced_$stamp")" "$live"
    expect "$day: the replaced database is closed" "$(open_in "$now" "zave_replaced_$stamp")" false
    expect "$day: zave_restored left" "$(oid_in "$now" zave_restored)" ""
    replaced_oid[$stamp]=$live
    for earlier in "${!replaced_oid[@]}"; do
        expect "$day: zave_replaced_$earlier" "$(oid_in "$now" "zave_replaced_$earlier")" "${replaced_oid[$earlier]}"
    done
done
[ "$failures" -eq 0 ] || exit 1

# Put-backs that fail at a step leave zave as it was, taking connections.
zave_oid=$(oid_in "$(databases)" zave)
as_workstation "UPDATE night SET note = 'live'" || exit 1
expect_failed_put_back() {  # what, copy's date, night
    local output status
    output=$(put_back "$2" "$3")
    status=$?
    echo "$output"
    [ "$status" -ne 0 ] || fail "$1: the lines ended with status 0"
    expect_zave "$1" live "$zave_oid"
}

echo "== the same night again: the rename finds the night's name taken, after zave was closed"
hold_connection held-again
expect_failed_put_back "a failed rename" 2025-03-15 "2025-03-15 09:30"
expect_connection_ended held-again
restored_oid=$(oid_in "$now" zave_restored)
[ -n "$restored_oid" ] || fail "a failed rename: zave_restored is not left for the user to remove"

echo "== zave_restored left behind: createdb stops the lines"
expect_failed_put_back "zave_restored left behind" 2025-03-15 "2025-03-15 10:00"
expect "zave_restored left behind: it is the same database" "$(oid_in "$now" zave_restored)" "$restored_oid"
expect "zave_restored left behind: no database named for that night" "$(oid_in "$now" zave_replaced_2025_03_15_1000)" ""
run_block 'runuser -u postgres -- dropdb zave_restored' "2025-03-15 10:00" || fail "the README's dropdb zave_restored failed"

echo "== a copy that is not there"
expect_failed_put_back "a missing copy" 2025-03-16 "2025-03-16 09:30"
run_block 'runuser -u postgres -- dropdb zave_restored' "2025-03-16 09:40" || fail "the README's dropdb zave_restored failed"

# The README's undo gives the database the second night replaced its name back.
echo "== the second night's put-back undone"
block=$(printf '%s' "$undo" | sed -E 's/zave_replaced_[0-9_]+/zave_replaced_2025_03_15_0930/')
hold_connection held-undo
output=$(run_block "$block" "2025-03-16 11:00")
status=$?
echo "$output"
expect "status of the undo" "$status" 0
expect_connection_ended held-undo
expect_zave "undone" "changed after the copy of 2025-03-15" "${replaced_oid[2025_03_15_0930]}"
expect "undone: the database put back is kept" "$(oid_in "$now" zave_undone_2025_03_16_1100)" "$zave_oid"
expect "undone: the first night's database is still there" \
    "$(oid_in "$now" zave_replaced_2025_03_14_0930)" "${replaced_oid[2025_03_14_0930]}"

[ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
echo "the README's put-back ran two nights in a row, failed safely and was undone"
