"""RViz as a user sees it, without a screen: an X server of the row's own (Xvfb), screenshots of it, and where the
arm must be drawn in them. The arm's links are placed by the description's own joints (its forward kinematics)
and projected through the view the RViz configuration sets (RViz's orbit camera: Ogre's 45 degree vertical field
of view, z up), into the 3D view found in the screenshot by its background colour. A link counts as drawn when
pixels of the arm's colour lie around its projected middle."""
import math
import os
import shutil
import subprocess
import time
import xml.etree.ElementTree as ElementTree

import numpy
import pytest
import yaml

# RViz's default background, and Ogre's default vertical field of view.
BACKGROUND = (48, 48, 48)
FOV_Y = math.pi / 4
# The window size every configuration of ours sets: the screen has room for it.
SCREEN = '1400x1000x24'


class XServer:
    """Xvfb on a display number it picks itself; ready once it has written that number (no sleep)."""

    def __init__(self):
        for program in ('Xvfb', 'import'):
            if not shutil.which(program):
                raise RuntimeError(f'{program} is not installed (Debian packages xvfb, imagemagick)')
        read, write = os.pipe()
        self.process = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', SCREEN, '-nolisten', 'tcp',
                                         '-noreset'], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError(f'Xvfb did not start: {self.process.communicate()[1].decode(errors="replace")}')
        self.display = f':{number}'

    def screenshot(self, path=None):
        """The whole screen as an Image; also written to path (PNG) when given."""
        done = subprocess.run(['import', '-display', self.display, '-window', 'root', '-depth', '8', 'ppm:-'],
                              capture_output=True, check=True, timeout=60)
        image = Image.from_ppm(done.stdout)
        if path:
            subprocess.run(['import', '-display', self.display, '-window', 'root', path], check=True, timeout=60)
        return image

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        # P6 <width> <height> <maxval> then one byte per channel.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        assert fields[0] == b'P6' and fields[3] == b'255', fields
        return Image(int(fields[1]), int(fields[2]), data[at + 1:])

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def box_of(self, colour):
        """The box (left, top, right, bottom) of the area filled with colour: the rows and columns mostly of it
        (a few of its pixels elsewhere, in text or icons, do not count), or None."""
        pixels = numpy.frombuffer(self.rgb, dtype=numpy.uint8).reshape(self.height, self.width, 3)
        filled = numpy.all(pixels == numpy.array(colour, dtype=numpy.uint8), axis=2)
        rows = numpy.nonzero(filled.sum(axis=1) > 0.15 * self.width)[0]
        columns = numpy.nonzero(filled.sum(axis=0) > 0.15 * self.height)[0]
        if len(rows) == 0 or len(columns) == 0:
            return None
        return int(columns[0]), int(rows[0]), int(columns[-1]), int(rows[-1])

    def _row(self, y):
        return self.rgb[3 * y * self.width:3 * (y + 1) * self.width]


def orbit_view(rviz_file):
    """(focal point, distance, pitch, yaw) of the configuration's current view."""
    with open(rviz_file, encoding='utf-8') as f:
        view = yaml.safe_load(f)['Visualization Manager']['Views']['Current']
    assert view['Class'] == 'rviz_default_plugins/Orbit', view['Class']
    focal = view['Focal Point']
    return (focal['X'], focal['Y'], focal['Z']), view['Distance'], view['Pitch'], view['Yaw']


# 4x4 transforms as nested lists: enough for a chain of a few joints.
def _matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def _origin(element):
    xyz = [float(v) for v in (element.get('xyz') or '0 0 0').split()] if element is not None else [0, 0, 0]
    rpy = [float(v) for v in (element.get('rpy') or '0 0 0').split()] if element is not None else [0, 0, 0]
    return _transform(xyz, rpy)


def _transform(xyz, rpy):
    r, p, y = rpy
    cr, sr, cp, sp, cy, sy = math.cos(r), math.sin(r), math.cos(p), math.sin(p), math.cos(y), math.sin(y)
    return [[cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr, xyz[0]],
            [sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr, xyz[1]],
            [-sp, cp * sr, cp * cr, xyz[2]],
            [0, 0, 0, 1]]


def _about_axis(axis, angle):
    x, y, z = axis
    n = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / n, y / n, z / n
    c, s, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    return [[t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0],
            [t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0],
            [t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0],
            [0, 0, 0, 1]]


def _position(joint, positions):
    """A joint's position: its own, or (a mimic joint) the one it follows, scaled and offset."""
    mimic = joint.find('mimic')
    if mimic is None:
        return positions.get(joint.get('name'), 0.0)
    followed = positions.get(mimic.get('joint'), 0.0)
    return float(mimic.get('multiplier', '1')) * followed + float(mimic.get('offset', '0'))


def link_frames(urdf_text, root, positions=None, slide=False):
    """Every link's transform in the frame of link root, the revolute joints (and with slide the prismatic ones,
    mimic joints following theirs) at positions (by name, default 0)."""
    positions = positions or {}
    robot = ElementTree.fromstring(urdf_text)
    children = {}
    for joint in robot.findall('joint'):
        children.setdefault(joint.find('parent').get('link'), []).append(joint)
    identity = [[1 if i == j else 0 for j in range(4)] for i in range(4)]
    frames, todo = {root: identity}, [root]
    while todo:
        link = todo.pop()
        for joint in children.get(link, []):
            t = _matmul(frames[link], _origin(joint.find('origin')))
            axis = [float(v) for v in (joint.find('axis').get('xyz') if joint.find('axis') is not None
                                       else '1 0 0').split()]
            if joint.get('type') in ('revolute', 'continuous'):
                t = _matmul(t, _about_axis(axis, _position(joint, positions)))
            elif joint.get('type') == 'prismatic' and slide:
                t = _matmul(t, _transform([a * _position(joint, positions) for a in axis], [0, 0, 0]))
            child = joint.find('child').get('link')
            frames[child] = t
            todo.append(child)
    return frames


def segment_middles(urdf_text, root, positions=None):
    """The middle of every segment from a joint's parent link to its child where they lie apart (the schematic
    shapes are drawn along them), in the frame of link root."""
    frames = link_frames(urdf_text, root, positions)
    robot = ElementTree.fromstring(urdf_text)
    middles = []
    for joint in robot.findall('joint'):
        parent, child = joint.find('parent').get('link'), joint.find('child').get('link')
        if parent not in frames or child not in frames:
            continue
        a = [frames[parent][i][3] for i in range(3)]
        b = [frames[child][i][3] for i in range(3)]
        if math.dist(a, b) > 0.04:
            middles.append(tuple((a[i] + b[i]) / 2 for i in range(3)))
    return middles


def visual_middles(urdf_text, root, links, positions):
    """The middle of each named link's visual, by name, in the frame of link root, every movable joint at
    positions."""
    frames = link_frames(urdf_text, root, positions, slide=True)
    middles = {}
    for link in ElementTree.fromstring(urdf_text).findall('link'):
        if link.get('name') in links:
            t = _matmul(frames[link.get('name')], _origin(link.find('visual/origin')))
            middles[link.get('name')] = tuple(t[i][3] for i in range(3))
    return middles


def project(point, view, box):
    """Where point (in the fixed frame) lands in the 3D view's box (left, top, right, bottom), as pixels."""
    (fx, fy, fz), distance, pitch, yaw = view
    eye = (fx + distance * math.cos(yaw) * math.cos(pitch), fy + distance * math.sin(yaw) * math.cos(pitch),
           fz + distance * math.sin(pitch))
    forward = _unit([fx - eye[0], fy - eye[1], fz - eye[2]])
    right = _unit(_cross(forward, [0, 0, 1]))
    up = _cross(right, forward)
    d = [point[i] - eye[i] for i in range(3)]
    x, y, z = _dot(d, right), _dot(d, up), _dot(d, forward)
    left, top, right_edge, bottom = box
    width, height = right_edge - left + 1, bottom - top + 1
    tan_y = math.tan(FOV_Y / 2)
    tan_x = tan_y * width / height
    return (left + (1 + x / (z * tan_x)) / 2 * width, top + (1 - y / (z * tan_y)) / 2 * height)


def _unit(v):
    n = math.sqrt(_dot(v, v))
    return [c / n for c in v]


def _cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def arm_coloured(rgb):
    """A lit or shaded pixel of the description's grey (rgba 0.7 0.7 0.72): grey, a little blue, not the background
    and brighter than it."""
    r, g, b = rgb
    return abs(r - g) <= 12 and -4 <= b - r <= 24 and r >= 70


def lit_like(rgba):
    """Whether a pixel is a lit or shaded surface of a material's colour (rgba, 0 to 1): its channels in the colour's
    proportions, within a tenth of the brightest, and bright and coloured enough to tell from the greys of the
    background, the grid and the arm. A grey material is refused: none of its pixels tells it from those."""
    colour = rgba[:3]
    if max(colour) - min(colour) < 0.2 * max(colour):
        raise ValueError(f"rgba {rgba} is a grey: its pixels are not told from the view's")
    share = [c / max(colour) for c in colour]

    def coloured(rgb):
        top = max(rgb)
        return (top >= 40 and top - min(rgb) >= 0.2 * top
                and all(abs(c / top - m) <= 0.1 for c, m in zip(rgb, share)))
    return coloured


def drawn_fraction(image, view, points, reach=5, coloured=arm_coloured):
    """The share of the points in the view around whose projection (within reach pixels) a pixel of coloured (by
    default the arm's) lies, and the 3D view's box; (0, None) when there is no 3D view on the screen, or fewer than
    half the points fall in it."""
    box = image.box_of(BACKGROUND)
    if box is None:
        return 0.0, None
    seen = [(int(round(x)), int(round(y))) for x, y in (project(p, view, box) for p in points)]
    seen = [(x, y) for x, y in seen if box[0] <= x <= box[2] and box[1] <= y <= box[3]]
    if 2 * len(seen) < len(points):
        return 0.0, box
    hits = 0
    for cx, cy in seen:
        found = any(coloured(image.pixel(x, y))
                    for x in range(max(box[0], cx - reach), min(box[2], cx + reach) + 1)
                    for y in range(max(box[1], cy - reach), min(box[3], cy + reach) + 1))
        hits += found
    return hits / len(seen), box


def wait_for_arm(server, view, points, timeout, share=0.8, coloured=arm_coloured):
    """Screenshots until the arm (or what coloured tells) is drawn where its links project (share of them), or
    timeout: (share found, the last screenshot)."""
    deadline = time.monotonic() + timeout
    while True:
        image = server.screenshot()
        found, _ = drawn_fraction(image, view, points, coloured=coloured)
        if found >= share or time.monotonic() > deadline:
            return found, image
        time.sleep(0.5)


@pytest.fixture
def screen(row):
    """An X server for the row: what the row starts afterwards shows its windows there."""
    server = XServer()
    row.env['DISPLAY'] = server.display
    # Mesa's software renderer: there is no GPU.
    row.env['LIBGL_ALWAYS_SOFTWARE'] = '1'
    yield server
    server.close()


def published_description(row, node='/robot_state_publisher'):
    """The description robot_state_publisher serves: what RViz draws."""
    out = row.about_node('param', 'get', node, 'robot_description')
    return out[out.index('<'):]


def joint_positions(row, topic='/joint_states'):
    """Where the arm's joints stand now, as the state topic has them (what RViz draws from): {name: position}."""
    _, out = row.ros2('topic', 'echo', '--once', topic, 'sensor_msgs/msg/JointState', timeout=120)
    state = yaml.safe_load(out.split('\n---')[0])
    return dict(zip(state['name'], state['position']))
