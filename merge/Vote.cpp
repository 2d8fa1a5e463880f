#include "merge/Vote.h"

#include <cstring>

#include "d88/SectorMatch.h"
#include "merge/Merge.h"

namespace merge {

namespace {

bool sound(const Copy& copy) { return d88::markedSound(copy.record->status()); }

// Whether copy a is better than copy b, as a tie is broken: one that holds data, then one not
// cut short, then one that holds more bytes.
bool better(const Copy& a, const Copy& b) {
    if (holdsData(a) != holdsData(b)) return holdsData(a);
    if (a.cut != b.cut) return !a.cut;
    return a.held > b.held;
}

// voted[p] = the byte most of the voters that hold byte p hold there, of a tie the earliest's.
void voteBytes(const Copy* copies, const int* voters, int voterCount, int length,
               unsigned char* voted) {
    for (int p = 0; p < length; ++p) {
        int bestCount = 0;
        unsigned char best = 0;
        for (int v = 0; v < voterCount; ++v) {
            const Copy& a = copies[voters[v]];
            if (a.held <= p) continue;
            int count = 0;
            for (int w = 0; w < voterCount; ++w) {
                const Copy& b = copies[voters[w]];
                if (b.held > p && b.data[p] == a.data[p]) ++count;
            }
            if (count > bestCount) {
                bestCount = count;
                best = a.data[p];
            }
        }
        voted[p] = best;
    }
}

}  // namespace

bool agree(const Copy& a, const Copy& b) {
    const d88::SectorRecord& ra = *a.record;
    const d88::SectorRecord& rb = *b.record;
    return a.held == b.held && ra.id().n == rb.id().n && ra.deletedMark() == rb.deletedMark() &&
           ra.density() == rb.density() &&
           std::memcmp(a.data, b.data, std::size_t(a.held)) == 0;
}

bool holdsData(const Copy& copy) {
    const d88::SectorStatus kind = d88::statusKind(copy.record->status());
    return copy.held > 0 && kind != d88::SectorStatus::kNoDataMark &&
           kind != d88::SectorStatus::kNoAddressMark;
}

Vote vote(const Copy* copies, int count, unsigned char* voted) {
    Vote result = {0, 0, 0, false, false, 0};
    for (int i = 0; i < count; ++i) result.sound = result.sound || sound(copies[i]);
    bool inPool[kMaxInputs] = {};
    for (int i = 0; i < count; ++i) {
        inPool[i] = !result.sound || sound(copies[i]);
        if (inPool[i]) ++result.pool;
    }
    // Each copy joins the group of the first earlier one it agrees with: copies that all agree,
    // as most do, take one comparison each. A group is led by its best copy.
    int groupOf[kMaxInputs];
    int groupSize[kMaxInputs] = {};
    int leader[kMaxInputs];
    for (int i = 0; i < count; ++i) {
        if (!inPool[i]) continue;
        groupOf[i] = i;
        leader[i] = i;
        for (int j = 0; j < i; ++j) {
            if (inPool[j] && groupOf[j] == j && agree(copies[j], copies[i])) {
                groupOf[i] = j;
                break;
            }
        }
        const int group = groupOf[i];
        ++groupSize[group];
        if (better(copies[i], copies[leader[group]])) leader[group] = i;
    }
    // The largest group; of a tie the one with the better leader, then the earliest.
    int chosen = -1;
    for (int g = 0; g < count; ++g) {
        if (!inPool[g] || groupOf[g] != g) continue;
        if (chosen < 0 || groupSize[g] > groupSize[chosen] ||
            (groupSize[g] == groupSize[chosen] &&
             better(copies[leader[g]], copies[leader[chosen]]))) {
            chosen = g;
        }
    }
    result.winner = leader[chosen];
    result.agreeing = groupSize[chosen];
    result.conflict = result.sound && result.agreeing < result.pool;
    if (!result.sound && 2 * result.agreeing <= result.pool) {
        int voters[kMaxInputs];
        int voterCount = 0;
        for (int i = 0; i < count; ++i) {
            if (inPool[i] && holdsData(copies[i])) voters[voterCount++] = i;
        }
        if (voterCount >= 3) {
            // The record is the best voter's, as the data is theirs.
            int best = voters[0];
            for (int v = 1; v < voterCount; ++v) {
                if (better(copies[voters[v]], copies[best])) best = voters[v];
            }
            if (best != result.winner && !holdsData(copies[result.winner])) {
                result.winner = best;
                result.agreeing = groupSize[groupOf[best]];
            }
            voteBytes(copies, voters, voterCount, copies[result.winner].held, voted);
            result.byteVoters = voterCount;
        }
    }
    return result;
}

}  // namespace merge
