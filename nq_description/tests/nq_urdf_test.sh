#!/usr/bin/env bash
# nq_urdf refuses bad input with one line and exit status 1, writing nothing;
# --gripper adds the gripper and nothing else; the install holds the build's URDF
# of every model, the RViz view, the gripper's header and a program that runs from there.
# Usage: nq_urdf_test.sh <nq_urdf> <build dir> <folder of the built library>
set -euo pipefail
nq_urdf=$1 build=$2 libdir=$3
work=$(mktemp -d /tmp/nq_urdf_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# refused WORD ARGS...: exit status 1, nothing on standard output, one line on
# standard error that names WORD before the usage and holds no control character
# (C0, DEL, C1) nor a byte of no UTF-8 character: those are shown as \xNN.
refused() {
  local needle=$1 status=0
  shift
  "$nq_urdf" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "nq_urdf $*: exit status $status"
  [ ! -s "$work/out" ] || fail "nq_urdf $* wrote to standard output"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "nq_urdf $*: not one line on stderr: $(cat "$work/err")"
  sed 's/usage: .*//' "$work/err" | grep -qF -- "$needle" || fail "nq_urdf $*: the line does not name $needle: $(cat "$work/err")"
  iconv -f UTF-8 -t UTF-8 "$work/err" >/dev/null 2>&1 && ! LC_ALL=C grep -qaP '[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]' "$work/err" ||
    fail "nq_urdf $*: a raw control character or byte on stderr: $(od -c "$work/err")"
}

# Each row: the word the one line must hold, then the arguments, |-separated;
# WORK stands for the test's scratch folder: a file there, and a folder where one
# of the files --all writes is a folder.
: >"$work/afile"
mkdir -p "$work/clash/generic_7_4h.urdf"
while IFS= read -r row; do
  IFS='|' read -ra args <<<"${row//WORK/$work}"
  needle=${args[0]} args=("${args[@]:1}")
  refused "$needle" "${args[@]}"
done <<'ROWS'
--model|--model
--model|--model|--sensor|4h
--model|--sensor|4h
--model nope|--model|nope
--sensor pg|--model|27|--sensor|pg
--sensor xx|--model|nq41|--sensor|xx
--prefix|--model|nq41|--prefix|left arm_
--prefix|--model|nq41|--prefix|/left_
--param|--model|nq41|--param|arm_ip
--param|--model|nq41|--param|arm ip=1
--param|--model|nq41|--param|arm_ip=1|--param|arm_ip=2
--param arm_ip|--model|nq41|--param|udp_port=2
--param arm_ip=|--model|nq41|--param|arm_ip=
--param arm_ip=|--model|nq41|--param|arm_ip=|--param|udp_port=2
--model|--model|nq41|--model|nq51
--unknown|--model|nq41|--unknown|x
--unknown|--model|nq41|--unknown
--all|--all|WORK/refused|--model|nq41
--all WORK/afile|--all|WORK/afile
--all WORK/afile/sub|--all|WORK/afile/sub
--all WORK/clash|--all|WORK/clash
--all|--all|WORK/refused|--gripper
--gripper given twice|--model|nq41|--gripper|--gripper
--gripper-travel needs --gripper|--model|nq41|--gripper-travel|0.05
--gripper-travel|--model|nq41|--gripper|--gripper-travel
--gripper-travel|--model|nq41|--gripper|--gripper-travel|--prefix|l_
--gripper-travel is one finger's travel in metres, above 0 and at most 0.2, not '0'|--model|nq41|--gripper|--gripper-travel|0
--gripper-travel|--model|nq41|--gripper|--gripper-travel|-0.01
--gripper-travel|--model|nq41|--gripper|--gripper-travel|0.2001
--gripper-travel|--model|nq41|--gripper|--gripper-travel|nan
--gripper-travel|--model|nq41|--gripper|--gripper-travel|inf
--gripper-travel|--model|nq41|--gripper|--gripper-travel|1e999
--gripper-travel|--model|nq41|--gripper|--gripper-travel|0.05m
--gripper-travel given twice|--model|nq41|--gripper|--gripper-travel|0.05|--gripper-travel|0.05
--hand given twice|--model|nq41|--param|arm_ip=1|--hand|--hand
--lift given twice|--model|nq41|--param|arm_ip=1|--lift|--lift
--hand adds to the <ros2_control> block: give --param arm_ip=<address>|--model|nq41|--hand
--lift adds to the <ros2_control> block|--model|nq41|--gripper|--lift
--all|--all|WORK/refused|--hand
--all|--all|WORK/refused|--lift
ROWS
[ "$(ls -A "$work/clash")" = generic_7_4h.urdf ] || fail "a refused --all left files: $(ls -A "$work/clash")"
[ ! -s "$work/afile" ] || fail "a refused --all wrote into a file"
# Arguments a row cannot spell: line breaks, bytes that are no UTF-8 text, an empty value.
refused --prefix --model nq41 --prefix $'left\n_'
refused --param --model nq41 --param $'arm_ip=1\nudp_port=2'
refused --param --model zev28 --param $'arm_ip=caf\xe9'
refused --param --model zev28 --param $'arm_ip=1' --param $'note=\xef\xbf\xbe'
refused --param --model zev28 --param arm_ip=1 --param ''
# Control characters come back escaped: C0, DEL, C1 (U+0080..U+009F) and bytes of no character.
refused '--model nq\x1b[2J' --model $'nq\e[2J'
refused '--model nq\x7f' --model $'nq\x7f'
refused '--model nq\x9b2J' --model $'nq\x9b2J'
refused '--model caf\xe9' --model $'caf\xe9'
refused '--prefix '"'"'a\x9b' --model nq41 --prefix $'a\x9b'
refused '--model nq\xc2\x9b2J' --model $'nq\xc2\x9b2J'
refused '--model nq\xc2\x85' --model $'nq\xc2\x85'
refused '--prefix '"'"'a\xc2\x9f' --model nq41 --prefix $'a\xc2\x9f'
refused '--unknown\xc2\x80' --model nq41 $'--unknown\xc2\x80'
# Printable text beyond ASCII is shown as it is.
refused $'--model caf\xc3\xa9 is no model' --model $'caf\xc3\xa9'
# A write that fails is a failure: of the usage, of the description.
for call in "--help|--help" "cannot write|--model nq41" "cannot write|--model nq41 --param arm_ip=10.0.0.2"; do
  status=0
  # shellcheck disable=SC2086
  "$nq_urdf" ${call#*|} >/dev/full 2>"$work/err" || status=$?
  [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -qF -- "${call%%|*}" "$work/err" ||
    fail "nq_urdf ${call#*|} >/dev/full: exit status $status: $(cat "$work/err")"
done
"$nq_urdf" --help >"$work/out" 2>"$work/err" || fail "--help: exit status $?"
grep -q '^usage: nq_urdf --model' "$work/out" && [ ! -s "$work/err" ] || fail "--help did not print the usage"
[ ! -e "$work/refused" ] || fail "a refused --all made its folder"
# A folder it cannot write: nothing appears there.
mkdir "$work/locked" && chmod 500 "$work/locked"
if [ "$(id -u)" != 0 ]; then
  status=0
  "$nq_urdf" --all "$work/locked" 2>"$work/err" || status=$?
  [ "$status" = 1 ] && [ -z "$(ls -A "$work/locked")" ] || fail "--all into a read-only folder: $status"
fi

"$nq_urdf" --model 57 --prefix left/ --param 'arm_ip=10.0.0.2' >"$work/57.urdf" 2>"$work/err" ||
  fail "nq_urdf --model 57: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "a good call said: $(cat "$work/err")"
grep -q '<joint name="left/joint7" type="revolute">' "$work/57.urdf" || fail "no prefixed seventh joint"
grep -q '<param name="arm_ip">10.0.0.2</param>' "$work/57.urdf" || fail "no hardware parameter"

# --gripper: the arm's text unchanged before the gripper's links; the block's entry for the
# gripper joint last in it, at the travel given; a text urdfdom reads (check_urdf, where installed).
"$nq_urdf" --model 57 --prefix left/ --param 'arm_ip=10.0.0.2' --gripper --gripper-travel 0.025 >"$work/g.urdf" ||
  fail "nq_urdf --gripper failed"
"$nq_urdf" --model zev28 --sensor 4h --gripper >"$work/g_plain.urdf" || fail "nq_urdf --gripper failed"
"$nq_urdf" --model zev28 --sensor 4h >"$work/plain.urdf"
python3 - "$work" <<'PY' || fail "the gripper's description is not as written"
import sys
import xml.etree.ElementTree as ET
work = sys.argv[1]

def joints(root):
    return {j.get('name'): j for j in root.findall('joint')}

for name, plain_name, prefix, travel, block in (('g.urdf', '57.urdf', 'left/', '0.025', True),
                                                 ('g_plain.urdf', 'plain.urdf', '', '0.04', False)):
    text, plain = open(f'{work}/{name}').read(), open(f'{work}/{plain_name}').read()
    cut = plain.find('  <ros2_control ') if block else plain.rfind('</robot>')
    assert text.startswith(plain[:cut]), f'{name}: the arm text before the gripper changed'
    root = ET.fromstring(text)
    j = joints(root)
    links = {l.get('name'): l for l in root.findall('link')}
    base, left, right = (f'{prefix}gripper_{n}' for n in ('base', 'left_finger', 'right_finger'))
    finger, mimic = f'{prefix}gripper_finger_joint', f'{prefix}gripper_right_finger_joint'
    fixed = j[f'{prefix}gripper_base_fixed']
    assert (fixed.get('type'), fixed.find('parent').get('link'), fixed.find('child').get('link')) == \
        ('fixed', f'{prefix}flange', base)
    # z out of the flange, as tool0: the same origin as tool0's joint.
    assert fixed.find('origin').attrib == j[f'{prefix}tool0_fixed'].find('origin').attrib
    for joint, child in ((finger, left), (mimic, right)):
        e = j[joint]
        limit = e.find('limit')
        assert (e.get('type'), e.find('parent').get('link'), e.find('child').get('link')) == ('prismatic', base, child)
        assert (limit.get('lower'), limit.get('upper')) == ('0', travel), joint
        assert float(limit.get('velocity')) > 0 and float(limit.get('effort')) > 0, joint
    assert j[mimic].find('mimic').get('joint') == finger and j[finger].find('mimic') is None
    for link in (base, left, right):
        assert links[link].find('visual/geometry/box') is not None, link
        assert links[link].find('collision/geometry/box') is not None, link
    entries = [e for e in root.iter('ros2_control')]
    if not block:
        assert not entries, name
        continue
    (control,) = entries
    assert [e.get('name') for e in control][-1] == finger
    entry = control[-1]
    assert entry.tag == 'joint'
    command = entry.find('command_interface')
    assert command.get('name') == 'position'
    assert {p.get('name'): p.text for p in command.findall('param')} == {'min': '0', 'max': travel}
    assert [s.get('name') for s in entry.findall('state_interface')] == \
        ['position', 'velocity', 'effort', 'age', 'status']
PY
if command -v check_urdf >/dev/null; then
  check_urdf "$work/g.urdf" >/dev/null || fail "urdfdom refuses the gripper's description"
fi

# --hand, --lift: the block gains the hand's and the lift's gpio of state interfaces, and nothing
# else changes; with the gripper, its joint stays last.
"$nq_urdf" --model 57 --prefix left/ --param 'arm_ip=10.0.0.2' --hand >"$work/h.urdf" || fail "nq_urdf --hand failed"
"$nq_urdf" --model 57 --prefix left/ --param 'arm_ip=10.0.0.2' --lift >"$work/l.urdf" || fail "nq_urdf --lift failed"
"$nq_urdf" --model 57 --prefix left/ --param 'arm_ip=10.0.0.2' --hand --lift --gripper --gripper-travel 0.025 \
  >"$work/hlg.urdf" || fail "nq_urdf --hand --lift --gripper failed"
python3 - "$work" <<'PY' || fail "the hand's or the lift's block is not as written"
import sys
import xml.etree.ElementTree as ET
work = sys.argv[1]
hand = [f'{v}_{f}' for v in ('position', 'angle', 'force', 'state') for f in range(1, 7)] + ['error']
lift = ['height', 'position', 'current', 'error', 'enabled']

def blocks(name):
    (control,) = ET.parse(f'{work}/{name}').getroot().iter('ros2_control')
    for e in control.iter():  # the layout between entries is not compared
        e.text, e.tail = (e.text or '').strip(), (e.tail or '').strip()
    return control

def without(control, names):
    for e in [e for e in control if e.get('name') in names]:
        control.remove(e)
    return ET.tostring(control)

plain = blocks('57.urdf')
for name, added in (('h.urdf', {'left/hand': hand}), ('l.urdf', {'left/lift': lift}),
                    ('hlg.urdf', {'left/hand': hand, 'left/lift': lift})):
    control = blocks(name)
    gpios = {g.get('name'): g for g in control.findall('gpio') if g.get('name') in added}
    assert set(gpios) == set(added), (name, list(gpios))
    for gpio, states in added.items():
        g = gpios[gpio]
        assert [s.get('name') for s in g.findall('state_interface')] == states, (name, gpio)
        assert [c.tag for c in g] == ['state_interface'] * len(states), (name, gpio)
    if name == 'hlg.urdf':
        assert control[-1].get('name') == 'left/gripper_finger_joint'
        added = dict(added, **{'left/gripper_finger_joint': None})
    assert without(control, added) == ET.tostring(plain), name
PY

cmake --install "$build" --component nq_description --prefix "$work/prefix" >/dev/null
share=$work/prefix/share/nq_description
# nq_moveit_config builds against the gripper's header where ament exports it.
[ -f "$work/prefix/include/nq_description/nq_description/gripper.hpp" ] || fail "the gripper's header is not installed"
"$nq_urdf" --all "$work/all"
diff -r "$work/all" "$share/urdf" >/dev/null || fail "the installed URDFs differ from the library's"
# A write that fails half way leaves no file either: under a file size limit that
# the first files written fit and the largest does not.
sizes=$(stat -c %s "$share"/urdf/*.urdf | sort -n)
limit=$(($(tail -1 <<<"$sizes") / 1024))
[ "$(stat -c %s "$share/urdf/nq41_t.urdf")" -le $((limit * 1024)) ] || fail "no file fits under $limit KiB"
mkdir "$work/limited"
status=0
(trap '' XFSZ && ulimit -f "$limit" && exec "$nq_urdf" --all "$work/limited") 2>"$work/err" || status=$?
[ "$status" = 1 ] && [ -z "$(ls -A "$work/limited")" ] && grep -qF -- "--all $work/limited" "$work/err" ||
  fail "--all over a size limit: status $status, $(cat "$work/err"), left: $(ls -A "$work/limited")"
[ -s "$share/urdf/nq41_t.urdf" ] || fail "nq41_t.urdf is not installed"
grep -q 'Fixed Frame: base_link' "$share/rviz/nq.rviz" || fail "the RViz view is not installed"
# What each file carries: it parses as XML, and has base, flange and tool0.
for f in "$share"/urdf/*.urdf; do
  xmllint --noout "$f" || fail "$f does not parse"
  for link in base flange tool0; do grep -q "<link name=\"$link\"/>" "$f" || fail "$f has no $link"; done
done
# Only this package's component is installed here: the library comes from the build.
LD_LIBRARY_PATH=$libdir "$work/prefix/lib/nq_description/nq_urdf" --model zev28 --sensor 4h | cmp -s - "$share/urdf/zev28_4h.urdf" ||
  fail "the installed nq_urdf does not write the installed file"
echo "nq_urdf test passed"
