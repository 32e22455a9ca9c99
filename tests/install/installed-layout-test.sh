#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop and polkit will find:
# every file in place and in the manifest, the menu entry, the polkit actions naming the
# installed programs, the manual's pages linked, the installed program starting.
# Arguments: the build tree, and ON when the launcher is built.
set -euo pipefail
build=$1
helper=${2:-OFF}
prefix=/opt/vyn-file-recovery
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$dest.log" 2>&1 || { cat "$dest.log" >&2; rm -f "$dest.log"; fail "install"; }
rm -f "$dest.log"
root=$dest$prefix
manual="$root/Manual/Vyn Vivariri Divariro/HTML"

expected=(
    "$root/file-recovery/bin/file-recovery"
    "$root/uninstall-manifest.txt"
    "$manual/index.html"
    "$dest/usr/local/share/applications/vyn-file-recovery.desktop"
    "$dest/usr/local/share/icons/hicolor/scalable/apps/vyn-file-recovery.svg"
    "$dest/usr/share/polkit-1/actions/example.vyn-software.file-recovery.policy"
)
for c in FR PR AL; do
    expected+=("$root/file-recovery/resources/Sig_$c.dat" "$root/file-recovery/resources/Sig_${c}_backup.dat")
done
actions=(example.vyn-software.file-recovery)
programs=("$prefix/file-recovery/bin/file-recovery")
if [ "$helper" = ON ]; then
    expected+=("$root/file-recovery-helper/bin/file-recovery-helper"
        "$dest/usr/share/polkit-1/actions/example.vyn-software.file-recovery-helper.policy")
    actions+=(example.vyn-software.file-recovery-helper)
    programs+=("$prefix/file-recovery-helper/bin/file-recovery-helper")
fi
for f in "${expected[@]}"; do
    [ -f "$f" ] || fail "missing $f"
done
for p in "${programs[@]}"; do
    [ -x "$dest$p" ] || fail "not executable: $p"
done

# The manifest names every installed file by its installed path, and nothing else.
diff <(sed "s|^|$dest|" "$root/uninstall-manifest.txt" | sort) <(find "$dest" -type f | sort) \
    || fail "the manifest and the installed files differ"

# The installed program runs from its place.
version=$("$root/file-recovery/bin/file-recovery" --version) || fail "--version of the installed program"
case $version in "Vyn Software File Recovery "*) ;; *) fail "version line: $version" ;; esac

# The menu entry.
desktop=$dest/usr/local/share/applications/vyn-file-recovery.desktop
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not run: install the Debian package desktop-file-utils"
    exit 77
fi
grep -qx "Exec=\"$prefix/file-recovery/bin/file-recovery\"" "$desktop" || fail "Exec of the menu entry"
grep -qx "Icon=vyn-file-recovery" "$desktop" || fail "Icon of the menu entry"

# The polkit actions: valid against polkit's own DTD where polkit is installed, and each
# naming its installed program, for the administrator's password only.
dtd=/usr/share/polkit-1/policyconfig-1.dtd
for i in "${!actions[@]}"; do
    policy=$dest/usr/share/polkit-1/actions/${actions[$i]}.policy
    if command -v xmllint >/dev/null && [ -f "$dtd" ]; then
        xmllint --noout --dtdvalid "$dtd" "$policy" || fail "DTD check of $policy"
    fi
    python3 - "$policy" "${actions[$i]}" "${programs[$i]}" <<'PY' || fail "policy $policy"
import sys, xml.etree.ElementTree as ET
path, action_id, program = sys.argv[1:]
actions = ET.parse(path).getroot().findall("action")
assert [a.get("id") for a in actions] == [action_id], "one action of that id"
a = actions[0]
notes = {n.get("key"): n.text for n in a.findall("annotate")}
assert notes.get("org.freedesktop.policykit.exec.path") == program, notes
assert notes.get("org.freedesktop.policykit.exec.allow_gui") == "true", notes
for d in a.find("defaults"):
    assert d.text == "auth_admin", (d.tag, d.text)
PY
done
if command -v pkaction >/dev/null && pkaction >/dev/null 2>&1 \
    && cmp -s "$dest/usr/share/polkit-1/actions/${actions[0]}.policy" "/usr/share/polkit-1/actions/${actions[0]}.policy"; then
    pkaction --action-id "${actions[0]}" --verbose | grep -q "exec.path: *$prefix/file-recovery/bin/file-recovery" \
        || fail "pkaction does not know the installed action"
else
    echo "pkaction not run: it needs the polkit daemon and the action installed in /usr/share/polkit-1/actions"
fi

# The manual: every link of a page leads to an installed page, and index reaches every page.
python3 - "$manual" <<'PY' || fail "manual links"
import os, re, sys
folder = sys.argv[1]
pages = {p for p in os.listdir(folder) if p.endswith(".html")}
links = {p: set(re.findall(r'href="([^"#:]+)"', open(os.path.join(folder, p), encoding="utf-8").read())) for p in pages}
for page, targets in links.items():
    for t in targets:
        assert os.path.isfile(os.path.join(folder, t)), f"{page} links to missing {t}"
seen, todo = set(), ["index.html"]
while todo:
    p = todo.pop()
    if p in seen or p not in pages:
        continue
    seen.add(p)
    todo.extend(links[p])
assert seen == pages, f"not reached from index.html: {sorted(pages - seen)}"
assert len(pages) >= 5
PY
echo "installed layout checked under $dest"
