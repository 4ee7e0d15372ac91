# Sourced by the X11 check scripts: a private Xvfb display, waiting for
# windows by title, and driving them as a person would (XTEST keys and clicks).
# The caller's EXIT trap calls x11_stop.

X11_PID=
X11_WM_PID=
X11_CACHE=
X11_TIMEOUT=${X11_TIMEOUT:-60}

x11_start() { # [screen size WxH, default 1280x1024]
  # What the programs on the display keep in a cache (the window manager's
  # log, the signature library's analyses) goes to a folder of the check's own.
  [ -n "$X11_CACHE" ] || X11_CACHE=$(mktemp -d)
  export XDG_CACHE_HOME=$X11_CACHE
  local number
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  X11_PID=$!
  local tries=0
  until [ -s "$number" ]; do
    if ! kill -0 "$X11_PID" 2>/dev/null || ((++tries > 200)); then
      echo "Xvfb did not start" >&2
      rm -f "$number"
      return 1
    fi
    sleep 0.05
  done
  DISPLAY=:$(head -n 1 "$number")
  export DISPLAY
  rm -f "$number"
}

# Runs a window manager (openbox) on the display, as a desktop has one: it
# decorates, places and focuses windows. Returns once it manages the screen.
x11_start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  X11_WM_PID=$!
  local tries=0
  # Only a window manager answers which desktop is the current one.
  until xdotool get_desktop >/dev/null 2>&1; do
    if ! kill -0 "$X11_WM_PID" 2>/dev/null || ((++tries > 200)); then
      echo "openbox did not start" >&2
      return 1
    fi
    sleep 0.05
  done
}

x11_stop() {
  if [ -n "$X11_WM_PID" ]; then
    kill "$X11_WM_PID" 2>/dev/null || true
    wait "$X11_WM_PID" 2>/dev/null || true
    X11_WM_PID=
  fi
  if [ -n "$X11_PID" ]; then
    kill "$X11_PID" 2>/dev/null || true
    wait "$X11_PID" 2>/dev/null || true
    X11_PID=
  fi
  if [ -n "$X11_CACHE" ]; then
    rm -rf "$X11_CACHE"
    X11_CACHE=
  fi
}

# Prints the id of the visible window with exactly this title, waiting for it.
x11_wait_window() {
  local title=$1 id
  id=$(timeout "$X11_TIMEOUT" xdotool search --sync --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1) || true
  if [ -z "$id" ]; then
    echo "no window titled \"$title\" within ${X11_TIMEOUT}s" >&2
    return 1
  fi
  echo "$id"
}

# Waits until no visible window has this title.
x11_wait_gone() {
  local title=$1 deadline=$((SECONDS + X11_TIMEOUT))
  while xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
    if ((SECONDS > deadline)); then
      echo "window \"$title\" still open after ${X11_TIMEOUT}s" >&2
      return 1
    fi
    sleep 0.1
  done
}

# Gives the window the keyboard focus: through the window manager when one
# runs, directly otherwise.
x11_focus() {
  if [ -n "$X11_WM_PID" ]; then
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
  else
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  fi
}

# Sends keys to the focused window.
x11_keys() {
  xdotool key --clearmodifiers --delay 30 "$@"
}

x11_type() {
  xdotool type --clearmodifiers --delay 5 -- "$1"
}

# Clicks the middle of a control given in dialog units (x y width height) of a
# dialog template width_dlu x height_dlu, scaled to the window's size.
x11_click_dlu() {
  local window=$1 dlu_w=$2 dlu_h=$3 x=$4 y=$5 w=$6 h=$7
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local px=$(((2 * x + w) * WIDTH / (2 * dlu_w)))
  local py=$(((2 * y + h) * HEIGHT / (2 * dlu_h)))
  xdotool mousemove --window "$window" "$px" "$py" click 1
}

# Prints the window's frame on the screen as "left top right bottom" (the
# last pixel's coordinates plus one), once the window manager has framed it.
x11_frame() {
  local window=$1 extents tries=0
  until extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= \([0-9, ]*\)$/\1/p') \
    && [ -n "$extents" ]; do
    ((++tries > 100)) && { echo "no frame on window $window" >&2; return 1; }
    sleep 0.05
  done
  local left right top bottom x y width height
  IFS=', ' read -r left right top bottom <<<"$extents"
  x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
  width=$(xwininfo -id "$window" | sed -n 's/.*Width: *//p')
  height=$(xwininfo -id "$window" | sed -n 's/.*Height: *//p')
  echo "$((x - left)) $((y - top)) $((x + width + right)) $((y + height + bottom))"
}

# Answers the message box titled so, which the last action opened, with Enter.
x11_confirm() { # box title
  local box
  box=$(x11_wait_window "$1") || return 1
  x11_focus "$box"
  x11_keys Return
  x11_wait_gone "$1"
}

x11_screenshot() {
  import -window root "$1" 2>/dev/null && echo "screenshot: $1" >&2
}
