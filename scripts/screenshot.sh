#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window, on a private X server (Xvfb),
# with a directory's submission page (served from 127.0.0.1) filled with the
# feed information of a sample rssetup.ini.
#
#   scripts/screenshot.sh [OUT.png]
#
# Needs xvfb, xauth, xdotool and python3 (scripts/install-deps.sh installs
# them); builds rss-submitter and screen_grab in build/ (or $BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
build=$(realpath -m "${BUILD_DIR:-$root/build}")

for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target rss-submitter screen_grab

work=$(mktemp -d)
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# The directory site: a submission form like the ones the program fills.
mkdir -p "$work/site" "$work/app" "$work/home"
cat > "$work/site/add.html" <<'HTML'
<!DOCTYPE html>
<html><head><title>Feed Directory - Submit your feed</title>
<style>
 body { font-family: sans-serif; margin: 0; background: #f4f6f9; color: #223; }
 header { background: #2d5d9f; color: white; padding: 14px 24px; font-size: 22px; }
 main { max-width: 560px; margin: 24px auto; background: white; padding: 20px 28px; border-radius: 6px;
        box-shadow: 0 1px 4px rgba(0,0,0,.15); }
 label { display: block; margin-top: 12px; font-weight: bold; font-size: 14px; }
 input[type=text], select { width: 100%; padding: 6px; margin-top: 4px; box-sizing: border-box; }
 .agree { margin-top: 16px; font-size: 14px; }
 button { margin-top: 18px; padding: 8px 22px; background: #2e9d4f; color: white; border: 0; border-radius: 4px; }
</style></head>
<body><header>Feed Directory</header>
<main><h2>Submit your RSS feed</h2>
<p>Add your feed to our directory: it is reviewed within two days.</p>
<form action="/thanks.html" method="get">
 <label>Feed URL <input type="text" name="rss_url"></label>
 <label>Your e-mail <input type="text" name="email"></label>
 <label>Category <input type="text" name="category"></label>
 <div class="agree"><input type="checkbox" name="agree"> I agree to the directory's terms</div>
 <button type="submit">Submit feed</button>
</form></main></body></html>
HTML
echo '<html><body>Thank you</body></html>' > "$work/site/thanks.html"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server=$!

# The program in a folder of its own (its program directory), with a sample
# feed and the repository's site list.
cp "$build/rss-submitter" "$work/app/"
cp "$root/rsssites.dat" "$work/app/"
printf '[Internet Config]\r\nOption=0\r\n[PROGRAM]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=1280\r\nHeight=860\r\n[Favorite]\r\nWidth=250\r\nVisible=1\r\n' > "$work/app/vuduradeze.ini"
printf '[RSS]\r\nCategory=Technology\r\nURL=https://blog.example.org/feed.xml\r\nEMail=editor@example.org\r\n' > "$work/app/rssetup.ini"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
export QT_QPA_PLATFORM=xcb SHOT_OUT="$out" SHOT_GRAB="$build/tests/screen_grab" SHOT_URL="http://127.0.0.1:$port/add.html"
mkdir -p "$(dirname "$out")"
cd "$work/app"
xvfb-run -a -s '-screen 0 1280x860x24' bash -c '
  ./rss-submitter "$SHOT_URL" >/dev/null 2>&1 & app=$!
  xdotool search --sync --onlyvisible --name "Varembra RSS Submitter" >/dev/null
  # The page loads and is filled; the window settles.
  sleep 6
  "$SHOT_GRAB" "$SHOT_OUT"; rc=$?
  kill $app; wait $app 2>/dev/null
  exit $rc'
echo "saved $out"
