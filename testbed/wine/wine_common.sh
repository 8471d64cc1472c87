# Helpers for the Wine test scripts (sourced).
# Windows form of a Unix path, through Wine's Z: drive.
winpath() {
    local p="$1"
    printf 'Z:%s' "${p//\//\\}"
}

# Copies a scenario into the work folder with @UTILITY@ set to the folder of
# the utility stand-ins, in Windows form.
prepare_scenario() {
    local source="$1" target="$2" utility="$3"
    local replacement
    replacement=$(winpath "$utility")
    replacement=${replacement//\\/\\\\}
    sed "s|@UTILITY@|${replacement}|g" "$source" > "$target"
}
