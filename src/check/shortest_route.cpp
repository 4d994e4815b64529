/*
 * Finds a route with the fewest moves by a breadth-first search over states of position and speed,
 * in which a crash costs nothing. Index packs a state into one integer, which the queue holds and
 * which addresses both the distance and the parent table. Once a move lands on a finish cell, the
 * parent links are followed back to the start and the moves collected are reversed. A start
 * outside the map or a finish out of reach gives an empty result.
 */
#include "check/shortest_route.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>

namespace gridrace {

namespace {

constexpr int kSpeeds = 2 * MaxSpeed + 1;  // -5..5
constexpr int kPositions = (GridLimit + 1) * (GridLimit + 1);
constexpr int kStates = kPositions * kSpeeds * kSpeeds;
constexpr std::int32_t kNone = -1;
constexpr const char* kSite = "FindShortestRoute (map index)";

struct CarState {
    int row, col, vx, vy;
};

// Speeds are shifted by MaxSpeed to start at 0. With 11 speeds, position p at rest becomes p * 121
// + 5 * 11 + 5. FromIndex takes the parts off in the opposite order, so the two must change
// together.
int Index(const CarState& c) {
    return ((c.row * (GridLimit + 1) + c.col) * kSpeeds + (c.vx + MaxSpeed)) * kSpeeds +
           (c.vy + MaxSpeed);
}

CarState FromIndex(int i) {
    CarState c;
    c.vy = i % kSpeeds - MaxSpeed;
    i /= kSpeeds;
    c.vx = i % kSpeeds - MaxSpeed;
    i /= kSpeeds;
    c.col = i % (GridLimit + 1);
    c.row = i / (GridLimit + 1);
    return c;
}

int Clamp(int v) {
    return std::max<int>(-MaxSpeed, std::min<int>(MaxSpeed, v));
}

}  // namespace

std::optional<std::vector<Move>> FindShortestRoute(const RaceState& s) {
    const int rows = s.rows, cols = s.cols;
    if (s.start.row < 1 || s.start.row > rows || s.start.col < 1 || s.start.col > cols) {
        return std::nullopt;
    }
    // Moves from the start (crashes cost none), and the state each was first reached from.
    std::vector<std::int32_t> distance(kStates, kNone), parent(kStates, kNone);
    std::deque<int> queue;
    const int first = Index({s.start.row, s.start.col, 0, 0});
    distance[first] = 0;
    queue.push_back(first);
    int goal = kNone;
    while (!queue.empty() && goal == kNone) {
        const int here = queue.front();
        queue.pop_front();
        const CarState car = FromIndex(here);
        for (int dvx = -1; dvx <= 1 && goal == kNone; ++dvx) {
            for (int dvy = -1; dvy <= 1 && goal == kNone; ++dvy) {
                if (dvx == 0 && dvy == 0) {
                    continue;
                }
                const int vx = Clamp(car.vx + dvx), vy = Clamp(car.vy + dvy);
                // Both speeds must be nonzero, so from rest only the four diagonal accelerations
                // pass, and every move changes both row and column.
                if (vx == 0 || vy == 0) {
                    continue;
                }
                const int row = car.row + vx, col = car.col + vy;
                if (row < 1 || col < 1 || row >= rows || col >= cols) {
                    continue;
                }
                const char at = s.map.At(row, col, kSite);
                // A wall stops the car where it stands; otherwise it moves.
                const bool crash = at == WallChar;
                const CarState next =
                    crash ? CarState{car.row, car.col, 0, 0} : CarState{row, col, vx, vy};
                const int there = Index(next);
                if (distance[there] != kNone) {
                    continue;
                }
                distance[there] = distance[here] + (crash ? 0 : 1);
                parent[there] = here;
                // A crash keeps the distance, so its state goes to the front; the queue stays
                // ordered by distance and the first distance a state gets is its smallest.
                if (crash) {
                    queue.push_front(there);
                } else if (at == FinishChar) {
                    goal = there;
                } else {
                    queue.push_back(there);
                }
            }
        }
    }
    if (goal == kNone) {
        return std::nullopt;
    }
    std::vector<Move> moves;
    for (int i = goal; i != first; i = parent[i]) {
        const CarState car = FromIndex(i);
        // An unchanged position marks a crash, which is no move of the route.
        if (car.row != FromIndex(parent[i]).row || car.col != FromIndex(parent[i]).col) {
            moves.push_back(Move{static_cast<Int16>(car.vx), static_cast<Int16>(car.vy)});
        }
    }
    std::reverse(moves.begin(), moves.end());
    return moves;
}

}  // namespace gridrace
