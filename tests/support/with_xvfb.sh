#!/usr/bin/env bash
# with_xvfb.sh SCREEN COMMAND...: runs COMMAND on a new Xvfb of SCREEN (as "1600x1000x24") and
# answers its exit code. The server picks a free display itself and names it when it is ready
# (-displayfd), so that runs side by side never race for one; xvfb-run -a can wait forever
# when its server is ready before it starts waiting.
set -u
screen=${1:?usage: with_xvfb.sh SCREEN COMMAND...}
shift
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
display=
read -r -t 60 display <"$dir/display"
rm -rf "$dir"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  echo "with_xvfb.sh: Xvfb did not start" >&2
  exit 125
fi
DISPLAY=:$display "$@"
rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$rc"
