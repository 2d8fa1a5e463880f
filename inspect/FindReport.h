// The hits of a search, one a line:
//
//   disk K track T id C,H,R,N record I offset OFFSET data-offset P sectors S
//
// K the disk (from 0), T the track, C,H,R,N the ID of the sector the hit starts in and I that
// record's position in the track (from 0, in stored order); OFFSET the file offset of the hit's
// first byte and P its offset in the sector's data; S the sectors its bytes lie in: 1, more when
// it runs on into the sectors after it. All in decimal. A track whose bytes are shared with
// another track's is not searched, and said so in its place:
//
//   disk K track T not searched: its bytes are shared with another track
#pragma once

#include "d88/SectorSearch.h"
#include "output/Output.h"

namespace inspect {

class FindReport : public d88::SearchHits {
public:
    explicit FindReport(output::Output& out) : out_(out) {}
    void found(const d88::SearchHit& hit) override;
    void notSearched(int disk, int track) override;

private:
    output::Output& out_;
};

}  // namespace inspect
