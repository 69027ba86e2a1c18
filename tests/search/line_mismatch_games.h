// Positions of the search and program tests.
#ifndef KIV_TESTS_SEARCH_LINE_MISMATCH_GAMES_H
#define KIV_TESTS_SEARCH_LINE_MISMATCH_GAMES_H

namespace kiv::test {

// Two games in which a player's search, cut short by its time, once
// answered one root move with another's line and value: BLACK against a
// mating attack in an even game, which the learned evaluation played, and
// BLACK in a rook-handicap game, which the progress evaluation played.
inline const char* const LINE_MISMATCH_GAMES[] = {
    "startpos moves 5i6h 4c4d 3i4h 6a7b 4h5i 6c6d 2h1h 7b6c 5g5f 1a1b 1h4h 6d6e 6h5g 3a4b 7g7f 8c8d 8h4d 8d8e 5g4f "
    "8e8f 4f3e 6c5d 4d7g 8f8g+ 3e2e 8g7g P*8c 8b8c 8i7g 8c8g+ 5i6h 8g8i 2e3e 8i9i 3e3f P*8h 3f3e 9i7i 3e4f B*2d "
    "4f3f 7i6i",
    "sfen lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1 moves 7a8b 4i3h 6a6b 2g2f 6b6a 5i5h 5a6b "
    "3h2g 6a7a 5h4i 4c4d 6i5i 6b5b 2h7h 9a9b 4g4f 5b4b 7g7f 4b4c 4f4e 4d4e 7h4h 4c5d 4i5h 3c3d 8h2b+ 3a2b B*7g "
    "2a3c 2g3f 4a3b 7g3c+ 2b3c 4h4e P*4d 4e4h 5d6e P*4c 3b4c N*8d 8c8d 7f7e N*1e 1g1f 1e2g+ 8i7g 6e7e 3i3h 2g2h "
    "3h4g 2h2i 4g3h 2i1i 4h4i B*2h 4i4e 4d4e 5i6i 2h3i+ 5h6h R*4h 6i5h 4h3h+"};

}  // namespace kiv::test

#endif
