// The EUC-JP words of the kanji notations: side marks, square names, piece
// names, qualifiers and marks of move text, and header words of the KI2 and
// Kakinoki formats. Two bytes per full-width character. Each is built once
// and never destroyed, as threads may still read records while the process
// ends (after exit has run the destructors of static objects).
#ifndef KIV_RECORD_KANJI_H
#define KIV_RECORD_KANJI_H

#include <string>

namespace kiv::record::kanji {

inline const std::string& BLACK_MARK = *new std::string("\xa2\xa5");  // ▲
inline const std::string& WHITE_MARK = *new std::string("\xa2\xa4");  // △
inline const std::string& SPACE = *new std::string("\xa1\xa1");  // 　
inline const std::string& DOT = *new std::string("\xa1\xa6");  // ・
inline const std::string& COLON = *new std::string("\xa1\xa7");  // ：
inline const std::string& FILE_1 = *new std::string("\xa3\xb1");  // １
inline const std::string& FILE_2 = *new std::string("\xa3\xb2");  // ２
inline const std::string& FILE_3 = *new std::string("\xa3\xb3");  // ３
inline const std::string& FILE_4 = *new std::string("\xa3\xb4");  // ４
inline const std::string& FILE_5 = *new std::string("\xa3\xb5");  // ５
inline const std::string& FILE_6 = *new std::string("\xa3\xb6");  // ６
inline const std::string& FILE_7 = *new std::string("\xa3\xb7");  // ７
inline const std::string& FILE_8 = *new std::string("\xa3\xb8");  // ８
inline const std::string& FILE_9 = *new std::string("\xa3\xb9");  // ９
inline const std::string& RANK_1 = *new std::string("\xb0\xec");  // 一
inline const std::string& RANK_2 = *new std::string("\xc6\xf3");  // 二
inline const std::string& RANK_3 = *new std::string("\xbb\xb0");  // 三
inline const std::string& RANK_4 = *new std::string("\xbb\xcd");  // 四
inline const std::string& RANK_5 = *new std::string("\xb8\xde");  // 五
inline const std::string& RANK_6 = *new std::string("\xcf\xbb");  // 六
inline const std::string& RANK_7 = *new std::string("\xbc\xb7");  // 七
inline const std::string& RANK_8 = *new std::string("\xc8\xac");  // 八
inline const std::string& RANK_9 = *new std::string("\xb6\xe5");  // 九
inline const std::string& RIGHT = *new std::string("\xb1\xa6");  // 右
inline const std::string& LEFT = *new std::string("\xba\xb8");  // 左
inline const std::string& UP = *new std::string("\xbe\xe5");  // 上
inline const std::string& DOWN = *new std::string("\xb2\xbc");  // 下
inline const std::string& STRAIGHT = *new std::string("\xc4\xbe");  // 直
inline const std::string& SIDEWAYS = *new std::string("\xb4\xf3");  // 寄
inline const std::string& BACK = *new std::string("\xb0\xfa");  // 引
inline const std::string& FORWARD = *new std::string("\xb9\xd4");  // 行
inline const std::string& SAME = *new std::string("\xc6\xb1");  // 同
inline const std::string& PROMOTE = *new std::string("\xc0\xae");  // 成
inline const std::string& NOT_PROMOTE = *new std::string("\xc9\xd4\xc0\xae");  // 不成
inline const std::string& DROP = *new std::string("\xc2\xc7");  // 打
inline const std::string& PAWN = *new std::string("\xca\xe2");  // 歩
inline const std::string& PPAWN = *new std::string("\xa4\xc8");  // と
inline const std::string& LANCE = *new std::string("\xb9\xe1");  // 香
inline const std::string& PLANCE = *new std::string("\xb0\xc9");  // 杏
inline const std::string& PLANCE_PAIR = *new std::string("\xc0\xae\xb9\xe1");  // 成香
inline const std::string& KNIGHT = *new std::string("\xb7\xcb");  // 桂
inline const std::string& PKNIGHT = *new std::string("\xb7\xbd");  // 圭
inline const std::string& PKNIGHT_PAIR = *new std::string("\xc0\xae\xb7\xcb");  // 成桂
inline const std::string& SILVER = *new std::string("\xb6\xe4");  // 銀
inline const std::string& PSILVER = *new std::string("\xc1\xb4");  // 全
inline const std::string& PSILVER_PAIR = *new std::string("\xc0\xae\xb6\xe4");  // 成銀
inline const std::string& GOLD = *new std::string("\xb6\xe2");  // 金
inline const std::string& BISHOP = *new std::string("\xb3\xd1");  // 角
inline const std::string& PBISHOP = *new std::string("\xc7\xcf");  // 馬
inline const std::string& ROOK = *new std::string("\xc8\xf4");  // 飛
inline const std::string& PROOK = *new std::string("\xce\xb6");  // 龍
inline const std::string& PROOK_VARIANT = *new std::string("\xce\xb5");  // 竜
inline const std::string& KING = *new std::string("\xb6\xcc");  // 玉
inline const std::string& BLACK_PLAYER = *new std::string("\xc0\xe8\xbc\xea");  // 先手
inline const std::string& WHITE_PLAYER = *new std::string("\xb8\xe5\xbc\xea");  // 後手
inline const std::string& BLACK_HAND = *new std::string("\xc0\xe8\xbc\xea\xbb\xfd\xb6\xf0");  // 先手持駒
inline const std::string& WHITE_HAND = *new std::string("\xb8\xe5\xbc\xea\xbb\xfd\xb6\xf0");  // 後手持駒
inline const std::string& HANDICAP = *new std::string("\xbc\xea\xb9\xe7\xb3\xe4");  // 手合割
inline const std::string& PASS = *new std::string("\xa5\xd1\xa5\xb9");  // パス
inline const std::string& OPENING = *new std::string("\xc0\xef\xb7\xbf");  // 戦型
inline const std::string& RESIGN = *new std::string("\xc5\xea\xce\xbb");  // 投了
inline const std::string& VARIATION = *new std::string("\xca\xd1\xb2\xbd");  // 変化
// Words real records use beside the ones above: the even game in a
// handicap header, and the king as the first player's king is often written.
inline const std::string& EVEN_GAME = *new std::string("\xca\xbf\xbc\xea");  // 平手
inline const std::string& KING_VARIANT = *new std::string("\xb2\xa6");  // 王

}  // namespace kiv::record::kanji

#endif
