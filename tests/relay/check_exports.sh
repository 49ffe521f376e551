#!/usr/bin/env bash
# Checks the shape of libChunkRelay.so: exactly four exports, libc as the only dependency (skipped
# in sanitizer builds, whose runtime adds libraries) and its own folder as run path.
set -uo pipefail
lib=$1
sanitized=${2:-OFF}
failed=0
passed=0
check() { # <description> <command...>
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "check failed: $what" >&2
    fi
}

exports=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort | tr '\n' ' ')
want="chunk_relay_create chunk_relay_free_string chunk_relay_load_global chunk_relay_redirect_stderr "
check "exports are exactly the four entry points (got: $exports)" test "$exports" = "$want"

if [[ $sanitized != ON ]]; then
    others=$(ldd "$lib" | awk '{print $1}' | grep -Ev '^(linux-vdso\.so\.1|libc\.so\.6|/lib64/ld-linux-x86-64\.so\.2|/lib/ld-linux.*)$' || true)
    check "libc is the only dependency (also: $others)" test -z "$others"
    check "libc is linked" bash -c "ldd '$lib' | grep -q 'libc\.so\.6'"
fi

runpath=$(readelf -d "$lib" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
check "RUNPATH is \$ORIGIN (got: $runpath)" test "$runpath" = '$ORIGIN'

echo "relay_exports: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
