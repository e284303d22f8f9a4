"""What the rows that run real `ros2 launch` and the `ros2` command line share: a ROS domain of the row's own,
free ports, the simulated controller as a program, `ros2 launch` as a child in a session of its own (so every
node it starts is found, and none is left), and `ros2 ...` commands in the row's domain.

The environment names the programs: NQ_SIM_CONTROLLER (the simulated controller) and, where the packages are
built with the sanitizers, NQ_SANITIZER_PRELOAD (their runtimes, put before the programs of ROS 2 that load a
plugin of ours: ros2_control_node, move_group)."""
import ast
import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ElementTree

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'python', 'tests'))
from ros_domain import Domain  # noqa: E402,F401  (the domain lock the C++ tests share)
from free_port import free_port  # noqa: E402  (the port counter the C++ tests share)

# Colours some of ROS 2's programs put in their lines.
ANSI = re.compile(r'\x1b\[[0-9;]*m')
# Programs of ROS 2 that load a plugin of ours: a sanitized plugin needs the sanitizers' runtimes loaded first.
PLUGIN_HOSTS = 'ros2_control_node|move_group|servo_node'


class Output:
    """A child's merged output, read as it comes; waits end on the line awaited, not after a sleep."""

    def __init__(self, stream):
        self.lines = []
        self.ended = False
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._reader.start()

    def _read(self, stream):
        for line in stream:
            with self._changed:
                self.lines.append(ANSI.sub('', line.rstrip('\n')))
                self._changed.notify_all()
        with self._changed:
            self.ended = True
            self._changed.notify_all()

    def wait_for(self, pattern, timeout, times=1):
        """The times-th line matching pattern, or None once the output ended or timeout passed."""
        found = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._changed:
            seen = 0
            while True:
                for line in self.lines[seen:]:
                    if found.search(line):
                        times -= 1
                        if times == 0:
                            return line
                seen = len(self.lines)
                left = deadline - time.monotonic()
                if self.ended or left <= 0:
                    return None
                self._changed.wait(left)

    def join(self, timeout=10):
        self._reader.join(timeout)

    @property
    def text(self):
        with self._changed:
            return '\n'.join(self.lines)


def session_processes(sid):
    """The processes whose session is sid (the launch and everything it started)."""
    found = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat', encoding='utf-8', errors='replace') as f:
                stat = f.read()
        except OSError:
            continue
        # After "(name)": state, ppid, pgrp, session.
        fields = stat[stat.rindex(')') + 2:].split()
        if fields[0] != 'Z' and int(fields[3]) == sid:
            found.append((int(entry), stat[stat.index('(') + 1:stat.rindex(')')]))
    return found


class Child:
    """A program in a session of its own, its output merged and read as it comes."""

    def __init__(self, argv, env, cwd=None):
        self.argv = argv
        self.process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, errors='replace',
                                        start_new_session=True)
        self.output = Output(self.process.stdout)

    def wait_for(self, pattern, timeout, times=1):
        return self.output.wait_for(pattern, timeout, times)

    def interrupt(self, timeout, group=False):
        """SIGINT to the program, or to its process group as a terminal's Ctrl-C gives it; the exit status, or None
        when it did not end within timeout."""
        if group:
            os.killpg(self.process.pid, signal.SIGINT)
        else:
            self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def left(self):
        """What of its session still runs."""
        return session_processes(self.process.pid)

    def kill(self):
        """Everything of the session, however it ended."""
        for pid, _ in self.left():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.output.join()


class Simulator(Child):
    """The simulated controller on a free port of loopback (or the port given, to start it again there)."""

    def __init__(self, env, cwd, joints=6, port=0):
        super().__init__([os.environ['NQ_SIM_CONTROLLER'], '--port', str(port), '--joints', str(joints)], env, cwd)
        line = self.wait_for(r'listening on 127\.0\.0\.1:(\d+)', 30)
        assert line, f'sim_controller did not start:\n{self.output.text}'
        self.port = int(re.search(r':(\d+)', line).group(1))
        self.joints = joints

    def stop(self):
        self.interrupt(10)
        self.kill()


class Row:
    """One row's world: its domain, its environment, its children; close() ends every child it started."""

    def __init__(self):
        self.domain = Domain()
        # The row's own folder: where its programs run (`ros2 launch nq_driver ...` would take a file nq_driver
        # in the working folder for the launch file) and where the nodes' and launch's log files go.
        self.logs = tempfile.TemporaryDirectory(prefix='nq_launch_row_')
        self.folder = self.logs.name
        self.env = dict(os.environ, ROS_DOMAIN_ID=str(self.domain.id), PYTHONUNBUFFERED='1',
                        RCUTILS_COLORIZED_OUTPUT='0', ROS_LOG_DIR=os.path.join(self.folder, 'log'))
        # The simulated controller on the PATH, as a sourced workspace has it (the launch files' sim:=true).
        simulator = os.path.dirname(os.environ.get('NQ_SIM_CONTROLLER', ''))
        if simulator:
            self.env['PATH'] = simulator + os.pathsep + self.env.get('PATH', '')
        self.children = []
        self.used_daemon = False

    def simulator(self, joints=6, port=0):
        sim = Simulator(self.env, self.folder, joints, port)
        self.children.append(sim)
        return sim

    def launch(self, package, launch_file, *arguments):
        """`ros2 launch package launch_file arguments...`, as a user types it; where the plugins are sanitized,
        their hosts get the sanitizers' runtimes first through launch's own --launch-prefix."""
        argv = ['ros2', 'launch', package, launch_file, *arguments]
        preload = os.environ.get('NQ_SANITIZER_PRELOAD')
        env = self.env
        if preload:
            # ROS 2's own allocations are not ours to account for: no leak report at their exit.
            options = 'detect_leaks=0:new_delete_type_mismatch=0'
            argv += ['--launch-prefix', f'env LD_PRELOAD={preload} ASAN_OPTIONS={options}',
                     '--launch-prefix-filter', PLUGIN_HOSTS]
            # RViz with MoveIt's display loads the kinematics plugin too, but preloaded with the sanitizer's
            # runtime, glibc's locale lock ends up released once too often in it (RViz then waits for ever at
            # its first window or at exit): there the plugin brings the runtime in as it loads.
            env = dict(env, ASAN_OPTIONS=env.get('ASAN_OPTIONS', '') + ':verify_asan_link_order=0')
        return self.start(argv, env)

    def start(self, argv, env=None):
        """A program left running in the row's domain, in a session of its own."""
        child = Child(argv, env or self.env, self.folder)
        self.children.append(child)
        return child

    def run(self, program, *arguments, timeout=60, check=True, env=None):
        """A command run to its end in the row's domain (env: variables to change): (status, output)."""
        done = subprocess.run([program, *arguments], env=dict(self.env, **(env or {})), cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout, check=False)
        out = ANSI.sub('', done.stdout + done.stderr)
        if check:
            assert done.returncode == 0, f'{program} {" ".join(arguments)}: status {done.returncode}\n{out}'
        return done.returncode, out

    def ros2(self, *arguments, timeout=60, check=True):
        self.used_daemon = self.used_daemon or arguments[:1] != ('launch',)
        return self.run('ros2', *arguments, timeout=timeout, check=check)

    def about_node(self, *arguments, timeout=120):
        """`ros2 <arguments>` about a node (param get, param dump, ...): the output. The command line may not have
        discovered a node that is up yet (on a loaded machine, seconds after its start): it says "Node not found"
        then, and is asked again."""
        deadline = time.monotonic() + timeout
        while True:
            status, out = self.ros2(*arguments, timeout=timeout, check=False)
            if status == 0 or 'Node not found' not in out or time.monotonic() > deadline:
                assert status == 0, f'ros2 {" ".join(arguments)}: status {status}\n{out}'
                return out
            time.sleep(1)

    def close(self):
        for child in reversed(self.children):
            child.kill()
        # The command line's daemon, started by the first `ros2` command that uses one, serves this domain only.
        if self.used_daemon:
            self.ros2('daemon', 'stop', timeout=30, check=False)
        self.domain.close()
        self.logs.cleanup()


@contextlib.contextmanager
def ros_node(domain, name):
    """An rclpy node in the row's domain, in a context of its own: (node, its executor)."""
    import rclpy

    context = rclpy.context.Context()
    rclpy.init(context=context, domain_id=domain)
    node = rclpy.create_node(name, context=context)
    executor = rclpy.executors.SingleThreadedExecutor(context=context)
    executor.add_node(node)
    try:
        yield node, executor
    finally:
        node.destroy_node()
        rclpy.shutdown(context=context)


def call(node, executor, kind, name, request, timeout=60):
    """A service's answer to request."""
    client = node.create_client(kind, name)
    assert client.wait_for_service(timeout_sec=timeout), name
    future = client.call_async(request)
    executor.spin_until_future_complete(future, timeout_sec=timeout)
    assert future.done(), name
    return future.result()


def controllers_active(launched, names, timeout=180):
    """Whether the launch's spawners said each controller of names is active (move_group is ready to plan before
    they are, and executes nothing without them)."""
    return all(launched.wait_for(f'Configured and activated {name}$', timeout) for name in names)


def stopped_cleanly(launched, timeout=60, group=False):
    """SIGINT to `ros2 launch` (or Ctrl-C to the group of `ros2 run`, which passes no signal on): its status, and
    what of its session is left (nothing, when it ended well)."""
    status = launched.interrupt(timeout, group)
    launched.output.join()
    return status, launched.left()


# A level's lines: ROS 2's loggers tag them, console_bridge's (class_loader's, urdfdom's) begin with a word.
LEVELS = {'ERROR': re.compile(r'\[ERROR\]|^(\[[\w-]+\] )?Error: '),
          'WARN': re.compile(r'\[WARN\]|^(\[[\w-]+\] )?Warning: ')}


# Jazzy's ros2_control_node at Ctrl-C with pal_statistics 2.6.4, in place of the abort below: its statistics
# publisher's thread sleeps once more after the context ended, catches what the sleep throws and ends, once or twice
# per launch. The whole text, so that no other ERROR of that logger passes.
STATISTICS_DOWN = ("controller_manager.pal_statistics]: Exception in publisher thread: context cannot be slept with "
                   "because it's invalid!. Aborting!")


# Lines of ROS 2's own that no configuration of ours avoids, each said harmless in the docs (docs/ros2_control.md,
# docs/moveit.md).
THEIRS = [
    # ros2_control_node links two libraries that both register it: at every start.
    'A namespace collision has occurred with plugin factory for class mock_components::GenericSystem',
    # move_group, of a description without collision shapes.
    'has visual geometry but no collision geometry',
    'No geometry is associated to any robot links',
    # move_group at exit: MoveIt's kinematics plugin loader goes before the robot model holding its solvers (the
    # same with MoveIt's own KDL plugin).
    'Attempting to unload library while objects created by this loader exist',
    # RViz with MoveIt's displays: moveit_ros_visualization links rviz_default_plugins, which registers it too.
    'A namespace collision has occurred with plugin factory for class rviz_default_plugins::displays::'
    'InteractiveMarkerDisplay',
    # RViz's MotionPlanning display at every start: it asks for an object recognition action nobody serves.
    'Action server: /recognize_objects not available',
    # RViz's interactive marker display, when the marker server it was following starts again (the MotionPlanning
    # display's own, once the robot's state arrives) or goes first at Ctrl-C.
    'Server not available while running, resetting',
    # Jazzy's move_group, at each request that names no workspace or no planner (MoveGroupInterface's defaults):
    # it takes a default workspace (which bounds floating and planar joints only) and the group's default planner.
    'It looks like the planning volume was not specified. Using default values.',
    "The planner plugin did not fill out the 'planner_id' field of the MotionPlanResponse.",
    # Jazzy's controller_manager, whenever its loop wakes late or a cycle runs long (a busy machine without a
    # real-time kernel; a controller switch): the component's own share of a cycle is hardware_cycle_bench's
    # figure, not a verdict of a row.
    'Overrun detected! The controller manager missed its desired rate',
    'Overrun might occur, Total time : ',
    # Jazzy's ros2_control_node's statistics thread at Ctrl-C (above).
    STATISTICS_DOWN,
    # Humble's joint_state_broadcaster, given the standard interfaces by name (an arm's own broadcaster, with two
    # arms): it publishes them under their own names, as asked, and says so once per interface.
    "Mapping from 'position' to interface 'position' will not be done",
    "Mapping from 'velocity' to interface 'velocity' will not be done",
    # MoveIt Servo's node (servo:=true): its planning scene's occupancy map reads no parameters it was not built to
    # declare (no 3D sensor feeds it anyway); Humble's asks to be run as a component, and says when a cycle ran past
    # its period on a busy machine; Jazzy's, without real-time scheduling or kernel.
    'No 3D sensor plugin(s) defined for octomap updates',
    'Resolution not specified for Octomap',
    'Intra-process communication is disabled, consider enabling it',
    '[moveit_servo.servo_calcs]: run_duration: ',
    'Could not enable FIFO RT scheduling policy',
    'Realtime kernel is recommended',
    # Jazzy's Servo with its smoothing switched off (servo.yaml: it would slow the arm).
    'No smoothing plugin loaded',
]


# Jazzy's controllers at their release, when another thread of ros2_control held one of their handles at an instant
# they wrote or read it: the value went through on a retry of the same cycle. Only with no timeout (a value not
# taken at all would be a row's concern).
RETRIED_HANDLE = re.compile(r'Loaned(Command|State)Interface \S+ has 0 \(0\.0000 %\) timeouts and ')


def their_lines(text, level):
    """The ERROR or WARN lines of a launch's output."""
    return [line for line in text.splitlines() if LEVELS[level].search(line)]


# Jazzy's ros2_control_node at Ctrl-C: once its controller manager has shut every component down, the loop's
# sleep throws on the ended context ("context cannot be slept with because it's invalid", or "terminate called
# recursively" where two of its threads throw at once) and the process aborts.
MANAGER_DOWN = 'Shutting down the controller manager.'
DIED = re.compile(r'\[ERROR\] \[(?P<label>[\w-]+)\]: process has died \[pid \d+, exit code -6,')


# The exception's text, or none where two threads' terminate calls cut it short ("terminate called recursively").
ABORT_WHAT = re.compile(r"what\(\):\s*(context cannot be slept with.*)?$")


# Humble's ros2_control_node at Ctrl-C: its shutdown may free a controller's state (joint_state_broadcaster's map
# of interfaces) while the loop thread still runs that controller's update(). AddressSanitizer, which the rows preload
# into it, then reports a heap-use-after-free and ends it with exit code 1. Passed only after the Ctrl-C and only
# when no frame of the report is ours.
CTRL_C = 'user interrupted with ctrl-c'
DIED_REPORTING = re.compile(r'\[ERROR\] \[(?P<label>[\w-]+)\]: process has died \[pid \d+, exit code 1,')
SANITIZER_REPORT = re.compile(r'^\[(?P<label>[\w-]+)\] ==\d+==ERROR: AddressSanitizer')
FRAME = re.compile(r'^\[(?P<label>[\w-]+)\] +#\d+ 0x')
OURS = re.compile(r'nq_|NQ_')


def _their_reports_after_ctrl_c(text):
    """The processes whose sanitizer report came after the Ctrl-C and has no frame of ours."""
    lines = text.splitlines()
    start = next((k for k, line in enumerate(lines) if CTRL_C in line), None)
    if start is None:
        return set()
    reports = {}
    for line in lines[start:]:
        if (found := SANITIZER_REPORT.match(line)):
            reports[found.group('label')] = True
        elif (frame := FRAME.match(line)) and frame.group('label') in reports and OURS.search(line):
            reports[frame.group('label')] = False
    return {label for label, theirs in reports.items() if theirs}


def _aborted_after_shutdown(text):
    """The processes whose only lines after their controller manager's shutdown are that abort."""
    after = {}
    for line in text.splitlines():
        label = re.match(r'\[([\w-]+)\] ', line)
        if not label:
            continue
        if MANAGER_DOWN in line:
            after[label.group(1)] = []
        elif label.group(1) in after:
            after[label.group(1)].append(line)
    return {label for label, lines in after.items()
            if lines and all('terminate called' in line or ABORT_WHAT.search(line) or STATISTICS_DOWN in line
                             for line in lines)}


def our_lines(text, level):
    """The ERROR or WARN lines of a launch's output but ROS 2's own of THEIRS."""
    aborted = _aborted_after_shutdown(text)
    reported = _their_reports_after_ctrl_c(text)
    return [line for line in their_lines(text, level)
            if not any(t in line for t in THEIRS) and not RETRIED_HANDLE.search(line)
            and not ((died := DIED.search(line)) and died.group('label') in aborted)
            and not ((died := DIED_REPORTING.search(line)) and died.group('label') in reported)]


@pytest.fixture
def row():
    """A row's world for one test; whatever it started is ended after."""
    r = Row()
    yield r
    r.close()


def refused_in_one_line(row, package, launch_file, arguments, says):
    """`ros2 launch` with arguments it cannot honour: it ends at once with a status other than 0, one ERROR line
    that says says, and no process started or left."""
    launched = row.launch(package, launch_file, *arguments)
    status = launched.wait(60)
    launched.output.join()
    log = launched.output.text
    errors = their_lines(log, 'ERROR')
    assert status not in (0, None) and len(errors) == 1 and says in errors[0], log
    assert 'process started' not in log and not launched.left(), log


# A launch whose simulated controller will not serve ends on its own in seconds; past this it hangs.
SIMULATOR_GONE_S = 120
# The options sim_options:= may not set (the launch points the arm at the simulator), and what each launch file
# gives the simulator that it refuses: (sim_options, the simulator's own line).
SET_BY_THE_LAUNCH = ['--port 80', '--address 8.8.8.8', '--joints 7']
SIMULATOR_REFUSES = {'LingerTooLong': ('--linger 999', '--linger needs seconds 0..60, not 999'),
                     'UnknownWord': ('--frobnicate 1', 'unknown option --frobnicate')}


def ends_with_the_simulator(row, package, launch_file, arguments, says):
    """`ros2 launch` with sim:=true whose simulated controller ends (it refused its options): the launch ends by
    itself, not with status 0, with the simulator's line (says) and the launch's own naming its exit status, and
    leaves nothing running."""
    launched = row.launch(package, launch_file, *arguments)
    status = launched.wait(SIMULATOR_GONE_S)
    launched.output.join()
    log = launched.output.text
    assert status not in (0, None), log
    assert says in log and 'sim_controller ended (exit status 2)' in log, log
    assert not launched.left(), log


def shown_arguments(row, package, launch_file):
    """`ros2 launch --show-args`: each argument's text, by name."""
    _, out = row.ros2('launch', package, launch_file, '--show-args')
    return {name: text for name, text in (part.split("':", 1) for part in out.split("\n    '")[1:])}


# Modules our packages install in their share/<package>/launch folders, for the launch files to import.
LAUNCH_MODULES = {'simulated_controller': 'nq_description'}


def undeclared_dependencies(package_dir, launch_file):
    """What a launch file imports or starts (Node(package=...)) that its package.xml does not name as a dependency."""
    root = ElementTree.parse(os.path.join(package_dir, 'package.xml')).getroot()
    declared = {e.text for e in root if e.tag in ('depend', 'exec_depend')} | {root.findtext('name')}
    with open(os.path.join(package_dir, 'launch', launch_file), encoding='utf-8') as f:
        tree = ast.parse(f.read())
    used = {n.module.split('.')[0] for n in ast.walk(tree) if isinstance(n, ast.ImportFrom)}
    used |= {a.name.split('.')[0] for n in ast.walk(tree) if isinstance(n, ast.Import) for a in n.names}
    used -= set(sys.stdlib_module_names)
    # The Python module yaml is the package python3-yaml; a module another package installs beside its launch
    # files is that package.
    used = {LAUNCH_MODULES.get(u, 'python3-yaml' if u == 'yaml' else u) for u in used}
    used |= {k.value.value for n in ast.walk(tree) if isinstance(n, ast.Call) for k in n.keywords
             if k.arg == 'package' and isinstance(k.value, ast.Constant)}
    return used - declared
