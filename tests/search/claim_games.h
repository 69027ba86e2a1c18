// Games whose searches once answered a value that claimed what the
// position does not hold, or missed a mate in one: for the search and the
// player tests.
#ifndef KIV_TESTS_SEARCH_CLAIM_GAMES_H
#define KIV_TESTS_SEARCH_CLAIM_GAMES_H

namespace kiv::test {

// WHITE to move in a game of 98 moves mates at once with S*8h.
inline const char* const MATE_IN_ONE_GAME =
    "startpos moves 2h3h 3a3b 3i4h 1c1d 7g7f 5c5d 9g9f 8b4b 9f9e 4b6b 8h3c+ 5a5b 3c4c 5b5a 3h1h 2b9i+ 4c5d 9i8i "
    "5d6c 8i6g 4i5h 6g7f 6c7c 7f7e 3g3f 8a7c P*6h 6b6g+ P*7h 7e7d 6h6g B*1b R*9g L*6e 9g9h 3b3c 3f3e 6e6g+ 5h6g "
    "7d4g 7i8h 4g2i 2g2f N*1f 1g1f 6a5b L*4f N*2d 4f4b+ 3c4b N*3d L*7f 8h7g 2i1h 6i5h 7a8b 7g7f 2d1f 3d2b+ 1h1i "
    "L*4c R*3i 4h3i 4b4c R*4i 1f2h+ 4i4c+ 2h3i 4c7c 1i7c 2b1a L*5d 5g5f L*3f L*3b 7c9e S*6h 4a3b P*9b 9e6h 5i6h "
    "3f3g+ 9b9a+ 5d5f 1a2a 5f5h+ 6h7g 1b2a B*6h L*9f L*1f 9f9h+ 3e3d 8b9a 6h1c+ S*7e P*4b 3b4b 1c1d";

// WHITE to move is mated in eight plies.
inline const char* const MATED_IN_EIGHT_GAME =
    "sfen lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1 moves 5a4b 5i4h 4b3b 2g2f 3b4b 2f2e "
    "4b3b 2e2d 2c2d 2h2d 4a4b 2d2e P*2c 2e6e 7a7b 6e6f 3b4a 6f2f 4a3b 7g7f 4b4a 1i1h 4a4b 1g1f 4b4a 2f3f 3b4b "
    "9i9h 4b3b 7f7e 3b4b 3f5f 4b5b 5f2f 4a3b 8i7g 5b4a 7i7h 4a4b 6i6h 4b4a P*2g 4a4b 4i3h 4b4a 7g6e 6a6b 8h5e "
    "5c5d 5e4f 4a4b 7e7d 8b9b 4f3e 4b5b 2f5f 3c3d 5f5d 5b6a 3e6b+ 6a6b 5d5c+ 6b7a G*6b 7a8b 5c5b 9c9d 6b7b 8b9c "
    "7d7c+ 8a7c 6e7c+ B*7d 7c7d";

}  // namespace kiv::test

#endif
