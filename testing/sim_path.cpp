#include "sim_path.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace nq::sim {

namespace {

using Vec = std::array<double, 3>;
using Rotation = std::array<std::array<double, 3>, 3>;

// Sampling before refinement: one solve per this much of the path.
constexpr double kSampleStep = 0.002;  // m
constexpr double kSampleTurn = 0.01;   // rad
constexpr int kMaxSamples = 20000;     // a 40 m path
constexpr int kMaxHalvings = 12;       // a sample's span halved at most this often to meet the tolerance

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec scale(const Vec& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec position(const Pose6& p) { return {p[0], p[1], p[2]}; }

// The rotation by angle about the unit axis (Rodrigues).
Rotation about(const Vec& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle), v = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return {{{c + x * x * v, x * y * v - z * s, x * z * v + y * s},
             {y * x * v + z * s, c + y * y * v, y * z * v - x * s},
             {z * x * v - y * s, z * y * v + x * s, c + z * z * v}}};
}

// The orientation turning evenly from a's to b's: a's rotation, then the part
// s of the one rotation that takes it to b's.
struct Turn {
    Transform start;
    Vec axis{1, 0, 0};
    double angle = 0;

    Turn(const Pose6& a, const Pose6& b) : start(transform_of(a)) {
        const Transform rel = inverse(start) * transform_of(b);
        const auto& r = rel.r;
        angle = std::acos(std::clamp((r[0][0] + r[1][1] + r[2][2] - 1) / 2, -1.0, 1.0));
        const Vec w{r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]};
        if (norm(w) > 1e-9) {
            axis = scale(w, 1 / norm(w));
        } else if (angle > 1) {
            // Half a turn: the axis from the symmetric part.
            const int i = r[0][0] >= r[1][1] && r[0][0] >= r[2][2] ? 0 : r[1][1] >= r[2][2] ? 1 : 2;
            Vec v{};
            for (int k = 0; k < 3; ++k) v[k] = (r[k][i] + (k == i ? 1.0 : 0.0)) / 2;
            axis = scale(v, 1 / norm(v));
        }
    }

    Pose6 at(double s, const Vec& p) const {
        Transform t;
        t.r = about(axis, s * angle);
        Transform turned = start * t;
        turned.t = p;
        return pose_of(turned);
    }
};

Joints lerp(const Joints& a, const Joints& b, double f) {
    Joints q{};
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = a[i] + f * (b[i] - a[i]);
    return q;
}

}  // namespace

ToolPath line_path(const Pose6& from, const Pose6& to) {
    const Vec a = position(from), d = sub(position(to), a);
    const Turn turn(from, to);
    return {[a, d, turn](double s) { return turn.at(s, add(a, scale(d, s))); }, norm(d), turn.angle};
}

bool arc_path(const Pose6& from, const Pose6& via, const Pose6& to, ToolPath* path) {
    const Vec p0 = position(from), a = sub(position(via), p0), b = sub(position(to), p0);
    const Vec n = cross(a, b);
    const double nn = dot(n, n);
    if (nn < 1e-12) return false;  // two positions alike, or all three on one line
    const Vec centre = add(p0, scale(cross(sub(scale(b, dot(a, a)), scale(a, dot(b, b))), n), 1 / (2 * nn)));
    const Vec out = sub(p0, centre);
    const double radius = norm(out);
    const Vec u = scale(out, 1 / radius), w = scale(n, 1 / std::sqrt(nn)), v = cross(w, u);
    // From the start round the normal through via to the goal.
    const Vec e = sub(position(to), centre);
    double sweep = std::atan2(dot(e, v), dot(e, u));
    if (sweep <= 0) sweep += 2 * M_PI;
    const Turn turn(from, to);
    path->at = [centre, radius, u, v, sweep, turn](double s) {
        const double phi = s * sweep;
        return turn.at(s, add(centre, add(scale(u, radius * std::cos(phi)), scale(v, radius * std::sin(phi)))));
    };
    path->length = radius * sweep;
    path->turning = turn.angle;
    return true;
}

Joints JointPath::at(double where) const {
    if (q.empty()) return {};
    if (where <= s.front()) return q.front();
    if (where >= s.back()) return q.back();
    const auto hi = std::upper_bound(s.begin(), s.end(), where);
    const auto i = static_cast<std::size_t>(std::distance(s.begin(), hi));
    return lerp(q[i - 1], q[i], (where - s[i - 1]) / (s[i] - s[i - 1]));
}

bool solve_path(const SimKinematics& k, const Joints& from, const ToolPath& path, JointPath* out, bool reachable_part) {
    const double samples = std::ceil(std::max(path.length / kSampleStep, path.turning / kSampleTurn));
    if (!(samples <= kMaxSamples)) return false;
    const int n = std::max(1, static_cast<int>(samples));
    JointPath p;
    p.s.push_back(0);
    p.q.push_back(from);
    // Each sample is solved from the one before; a span whose interpolated
    // joints take the tool off the path is halved until they do not.
    const auto reach = [&](double s_to, int halvings, const auto& self) -> bool {
        const double s_from = p.s.back();
        const Joints q_from = p.q.back();
        Joints q_to{};
        if (!k.inverse(path.at(s_to), q_from, &q_to)) return false;
        const double s_mid = (s_from + s_to) / 2;
        Pose6 mid{};
        if (!k.forward(lerp(q_from, q_to, 0.5), &mid)) return false;
        if (norm(sub(position(mid), position(path.at(s_mid)))) > kPathTolerance) {
            if (halvings >= kMaxHalvings) return false;
            return self(s_mid, halvings + 1, self) && self(s_to, halvings + 1, self);
        }
        p.s.push_back(s_to);
        p.q.push_back(q_to);
        return true;
    };
    for (int i = 1; i <= n; ++i) {
        if (reach(static_cast<double>(i) / n, 0, reach)) continue;
        if (!reachable_part || p.s.size() < 2) return false;
        p.reach = p.s.back();
        for (double& s : p.s) s /= p.reach;
        break;
    }
    for (std::size_t j = 0; j < 7; ++j) {
        double travel = 0;
        for (std::size_t i = 1; i < p.q.size(); ++i) travel += std::fabs(p.q[i][j] - p.q[i - 1][j]);
        p.travel = std::max(p.travel, travel);
    }
    *out = std::move(p);
    return true;
}

}  // namespace nq::sim
