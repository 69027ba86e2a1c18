// The texts of ranks, files and piece types in the kanji notations.
#ifndef KIV_RECORD_CHARACTERS_H
#define KIV_RECORD_CHARACTERS_H

#include <string>

namespace kiv::record {

class Characters {
 public:
  virtual ~Characters();
  // Ranks and files 1 to 9 (0 gives the empty text).
  virtual const std::string& rankText(int y) const = 0;
  virtual const std::string& fileText(int x) const = 0;
  // A Ptype (0-15) or a PtypeO plus 16 (0-31); the same name for both owners.
  virtual const std::string& ptypeText(int index) const = 0;
};

class StandardCharacters : public Characters {
 public:
  const std::string& rankText(int y) const override;
  const std::string& fileText(int x) const override;
  const std::string& ptypeText(int index) const override;
};

}  // namespace kiv::record

#endif
