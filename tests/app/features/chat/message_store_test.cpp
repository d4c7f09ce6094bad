#include "features/chat/message_store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace qorvel {
namespace {

ChatMessage message(const QString& id, const QString& clientId = {}) {
  ChatMessage m;
  m.id = id;
  m.channelId = QStringLiteral("c1");
  m.body = QStringLiteral("body ") + id;
  if (!clientId.isEmpty()) m.clientId = clientId;
  return m;
}

// Lookups and row order must match a plain list through every mix of appends, prepends,
// replacements (ids and client ids changing, repeated ids) and removals.
TEST(MessageStoreTest, FollowsAPlainListThroughRandomChanges) {
  auto store = std::make_shared<MessageStore>();
  std::vector<ChatMessage> plain;
  std::mt19937 random(7);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const auto someId = [&] { return QStringLiteral("m%1").arg(pick(40)); };
  const auto someClientId = [&] { return pick(3) == 0 ? QString() : QStringLiteral("c%1").arg(pick(30)); };
  for (int step = 0; step < 4000; ++step) {
    const int op = pick(10);
    if (op < 3 || plain.empty()) {
      const ChatMessage m = message(someId(), someClientId());
      store->append(m);
      plain.push_back(m);
    } else if (op < 4) {
      QList<ChatMessage> older;
      for (int i = pick(4); i >= 0; --i) older.append(message(someId(), someClientId()));
      store->prepend(older);
      plain.insert(plain.begin(), older.begin(), older.end());
    } else if (op < 7) {
      const int row = pick(int(plain.size()));
      const ChatMessage m = message(pick(2) ? plain[std::size_t(row)].id : someId(), someClientId());
      store->replace(row, m);
      plain[std::size_t(row)] = m;
    } else if (op < 9) {
      const int row = pick(int(plain.size()));
      store->remove(row);
      plain.erase(plain.begin() + row);
    } else {
      const QString id = someId();
      store->removeId(id);
      std::erase_if(plain, [&](const ChatMessage& m) { return m.id == id; });
    }
    ASSERT_EQ(store->size(), int(plain.size()));
    for (int probe = 0; probe < 3; ++probe) {
      const QString id = someId();
      const QString cid = QStringLiteral("c%1").arg(pick(30));
      std::vector<int> byId, byClient;
      for (int i = 0; i < int(plain.size()); ++i) {
        if (plain[std::size_t(i)].id == id) byId.push_back(i);
        if (plain[std::size_t(i)].clientId == cid) byClient.push_back(i);
      }
      ASSERT_EQ(store->rowsWithId(id), byId) << "step " << step;
      ASSERT_EQ(store->rowsWithClientId(cid), byClient) << "step " << step;
      ASSERT_EQ(store->firstWithId(id), byId.empty() ? std::nullopt : std::optional(byId[0]));
    }
  }
  for (int i = 0; i < int(plain.size()); ++i) {
    EXPECT_EQ(store->at(i).message().id, plain[std::size_t(i)].id);
    EXPECT_EQ(store->at(i).message().body, plain[std::size_t(i)].body);
  }
}

TEST(MessageStoreTest, SnapshotsStayAsTheyWereAndChangesNameTheirRows) {
  auto store = std::make_shared<MessageStore>();
  store->assign({message("a"), message("b")});
  const auto before = store->view().snapshot();
  QSignalSpy inserted(store.get(), &MessageStore::rowsInserted);
  QSignalSpy replaced(store.get(), &MessageStore::rowReplaced);
  QSignalSpy removed(store.get(), &MessageStore::rowsRemoved);
  store->prepend({message("o1"), message("o2")});
  store->replace(3, message("b2"));
  store->remove(0);
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0], QVariantList({0, 2}));
  EXPECT_EQ(replaced[0], QVariantList{3});
  EXPECT_EQ(removed[0], QVariantList({0, 1}));
  ASSERT_EQ(before->size(), 2);
  EXPECT_EQ(before->at(1).id, "b");
  EXPECT_EQ(store->view().ids(), QStringList({"o2", "a", "b2"}));
}

}  // namespace
}  // namespace qorvel
