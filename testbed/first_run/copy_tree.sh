# Copies the source tree as a fresh clone has it (sourced): the files git
# knows of, committed or not, and nothing under build/.
# copy_fresh_tree SOURCE DEST
copy_fresh_tree() {
    local src="$1" dest="$2"
    mkdir -p "$dest"
    if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$src" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
            tar --null -T - -cf -) | tar -xf - -C "$dest"
    else
        tar -C "$src" --exclude=./build -cf - . | tar -xf - -C "$dest"
    fi
    [ ! -e "$dest/build" ] || { echo "the copy of $src has a build folder" >&2; return 1; }
}
