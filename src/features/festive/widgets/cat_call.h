// Calling the festive cat: any view may call it to a window point (the note editor does when the
// user types a cat call at the end of a paragraph); the cat layer listens.
#pragma once

#include <functional>
#include <map>
#include <optional>

namespace kestrova::festive {

struct CatCallPoint {
    double x = 0, y = 0;
};

class CatCall {
  public:
    static CatCall& instance();
    // Stores the point and tells the listeners.
    void call(CatCallPoint point);
    std::optional<CatCallPoint> last() const { return last_; }
    int listen(std::function<void(CatCallPoint)> heard);
    void unlisten(int id) { listeners_.erase(id); }

  private:
    std::optional<CatCallPoint> last_;
    std::map<int, std::function<void(CatCallPoint)>> listeners_;
    int next_ = 0;
};

}  // namespace kestrova::festive
