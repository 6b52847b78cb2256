# The package tests' checks, sourced: check WHAT GOT EXPECTED counts and
# reports; a scratch folder $DIR, removed on exit; finish prints the count and
# fails when a check did.
PASSED=0
FAILED=0
check() {   # check WHAT GOT EXPECTED
    if [ "$2" = "$3" ]; then
        PASSED=$((PASSED + 1))
    else
        FAILED=$((FAILED + 1))
        echo "FAIL $1: got '$2', expected '$3'"
    fi
}
finish() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" = 0 ]
}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
