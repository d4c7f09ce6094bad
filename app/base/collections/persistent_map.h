#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace qorvel {

// An immutable ordered map whose updates share all but O(log n) nodes with the
// map they came from (a treap with path copying). Copies are cheap, so state
// records can hold one and still be replaced on every change.
template <typename K, typename V, typename Less = std::less<K>>
class PersistentMap {
  struct Node {
    K key;
    V value;
    std::uint32_t priority;
    std::size_t size;
    std::shared_ptr<const Node> left, right;
  };
  using Ptr = std::shared_ptr<const Node>;

 public:
  PersistentMap() = default;

  std::size_t size() const { return root_ ? root_->size : 0; }
  bool empty() const { return !root_; }

  const V* find(const K& key) const {
    const Node* n = root_.get();
    while (n) {
      if (less(key, n->key))
        n = n->left.get();
      else if (less(n->key, key))
        n = n->right.get();
      else
        return &n->value;
    }
    return nullptr;
  }

  // The first entry whose key is not less than `key`.
  const std::pair<const K*, const V*> lowerBound(const K& key) const {
    const Node* best = nullptr;
    const Node* n = root_.get();
    while (n) {
      if (less(n->key, key)) {
        n = n->right.get();
      } else {
        best = n;
        n = n->left.get();
      }
    }
    if (!best) return {nullptr, nullptr};
    return {&best->key, &best->value};
  }

  // The entry at an in-order position (0 = smallest key).
  std::pair<const K*, const V*> at(std::size_t index) const {
    const Node* n = root_.get();
    while (n) {
      const std::size_t leftSize = n->left ? n->left->size : 0;
      if (index < leftSize) {
        n = n->left.get();
      } else if (index == leftSize) {
        return {&n->key, &n->value};
      } else {
        index -= leftSize + 1;
        n = n->right.get();
      }
    }
    return {nullptr, nullptr};
  }

  PersistentMap set(const K& key, V value) const {
    auto [lower, rest] = split(root_, key, /*keepEqualLeft=*/false);
    auto [equal, upper] = split(rest, key, /*keepEqualLeft=*/true);
    (void)equal;
    Ptr node = std::make_shared<const Node>(
        Node{key, std::move(value), nextPriority(), 1, nullptr, nullptr});
    return PersistentMap(merge(merge(lower, node), upper));
  }

  PersistentMap erase(const K& key) const {
    if (!find(key)) return *this;
    auto [lower, rest] = split(root_, key, false);
    auto [equal, upper] = split(rest, key, true);
    (void)equal;
    return PersistentMap(merge(lower, upper));
  }

  // Visits entries in key order; `visit` returns false to stop.
  template <typename F>
  void forEach(F&& visit) const {
    std::vector<const Node*> stack;
    const Node* n = root_.get();
    while (n || !stack.empty()) {
      while (n) {
        stack.push_back(n);
        n = n->left.get();
      }
      n = stack.back();
      stack.pop_back();
      if (!visit(n->key, n->value)) return;
      n = n->right.get();
    }
  }

  // Visits entries with keys from `from` on, in order, while `visit` returns true.
  template <typename F>
  void forEachFrom(const K& from, F&& visit) const {
    std::vector<const Node*> stack;
    const Node* n = root_.get();
    while (n) {
      if (less(n->key, from)) {
        n = n->right.get();
      } else {
        stack.push_back(n);
        n = n->left.get();
      }
    }
    while (!stack.empty()) {
      const Node* top = stack.back();
      stack.pop_back();
      if (!visit(top->key, top->value)) return;
      for (const Node* m = top->right.get(); m; m = m->left.get()) stack.push_back(m);
    }
  }

 private:
  explicit PersistentMap(Ptr root) : root_(std::move(root)) {}

  static bool less(const K& a, const K& b) { return Less{}(a, b); }

  static std::uint32_t nextPriority() {
    static thread_local std::minstd_rand random(0x5eed);
    return std::uint32_t(random());
  }

  static Ptr withChildren(const Node& n, Ptr left, Ptr right) {
    const std::size_t size = 1 + (left ? left->size : 0) + (right ? right->size : 0);
    return std::make_shared<const Node>(
        Node{n.key, n.value, n.priority, size, std::move(left), std::move(right)});
  }

  // Left: keys < key (or <= key when keepEqualLeft); right: the others.
  static std::pair<Ptr, Ptr> split(const Ptr& t, const K& key, bool keepEqualLeft) {
    if (!t) return {nullptr, nullptr};
    const bool goesLeft = keepEqualLeft ? !less(key, t->key) : less(t->key, key);
    if (goesLeft) {
      auto [l, r] = split(t->right, key, keepEqualLeft);
      return {withChildren(*t, t->left, std::move(l)), std::move(r)};
    }
    auto [l, r] = split(t->left, key, keepEqualLeft);
    return {std::move(l), withChildren(*t, std::move(r), t->right)};
  }

  static Ptr merge(const Ptr& a, const Ptr& b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority > b->priority) return withChildren(*a, a->left, merge(a->right, b));
    return withChildren(*b, merge(a, b->left), b->right);
  }

  Ptr root_;
};

}  // namespace qorvel
