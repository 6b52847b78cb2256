#!/bin/bash
# The setup dialog under Xvfb: each case drives it with keys, clicks and a
# close request, and compares the result and record that the driver prints.
# Usage: dialog_test.sh SETUP_DRIVER X11_CLOSE
. "$(dirname "$0")/xsession.sh"
DRIVER=$1
X11_CLOSE=$2
OUT=$(mktemp)

. "$(dirname "$0")/dialog_cases.sh"

start_x
for entry in "${CASES[@]}"; do
    IFS='|' read -r name actions expected <<<"$entry"
    launch "$OUT" /dev/null "$DRIVER" || continue
    dialog=$DIALOG
    pid=$PID
    # Shown with the template's size, centred on the 1024x768 screen.
    check "$name" "geometry" "$(geometry "$dialog")" "388 261 248 245"
    case_actions "$name" "$dialog" "$actions"
    expect_exit "$name" "$pid"
    check "$name" "record" "$(cat "$OUT")" "$expected"
done

# The desktop's reduced-motion setting, read after the dialog: GTK's
# gtk-enable-animations, from a settings file of a private configuration.
ERR=$(mktemp)
for animations in true false; do
    config=$(mktemp -d)
    mkdir "$config/gtk-3.0"
    printf '[Settings]\ngtk-enable-animations=%s\n' "$animations" >"$config/gtk-3.0/settings.ini"
    name="gtk-enable-animations=$animations"
    XDG_CONFIG_HOME=$config launch "$OUT" "$ERR" "$DRIVER" || continue
    pid=$PID
    case_actions "$name" "$DIALOG" "key:Return"
    expect_exit "$name" "$pid"
    check "$name" "reduced motion" "$(grep '^reduced-motion' "$ERR")" \
        "reduced-motion $([ "$animations" = false ] && echo 1 || echo 0)"
    rm -rf "$config"
done
rm -f "$OUT" "$ERR"
finish
