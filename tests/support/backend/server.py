#!/usr/bin/env python3
"""A local stand-in for the Qorvel service: every REST endpoint the client calls, kept in
memory, with realtime events sent through a real soketi and voice tokens for a LiveKit
server. Test and development tooling only; it binds loopback and nothing else.

Run: server.py [--port N] [--port-file F] [--pusher-url http://127.0.0.1:P ...] (see --help).
Control interface for tests under /__control/ (see control_routes below).
"""

import argparse
import base64
import datetime as dt
import hashlib
import hmac
import ipaddress
import json
import os
import re
import secrets
import signal
import struct
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import zlib
from email import policy
from email.parser import BytesParser
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

API_PREFIX = "/api/v1"
SEED_PASSWORD = "password123"
MAX_IMAGE_BYTES = 5 * 1024 * 1024
MAX_BODY_CHARS = 2000
PAGE_LIMIT_MAX = 100
NICKNAME_RE = re.compile(r"^[\w\-]+$", re.UNICODE)

TEXT_UNAUTHENTICATED = "登录已过期，请重新登录"
TEXT_BANNED = "您已被封禁"
TEXT_FORBIDDEN = "没有权限执行此操作"
TEXT_NOT_FOUND = "请求的内容不存在"
TEXT_PENDING_APPROVAL = "注册申请已提交，请等待审核"


# ----------------------------------------------------------------------------- helpers

def utc_now():
    return dt.datetime.now(dt.timezone.utc)


def iso(moment):
    """UTC with microseconds, as the service writes every time."""
    if moment is None:
        return None
    return moment.astimezone(dt.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%fZ")


def now_iso():
    return iso(utc_now())


def b64url(raw):
    return base64.urlsafe_b64encode(raw).rstrip(b"=").decode("ascii")


class ApiError(Exception):
    def __init__(self, status, message, errors=None):
        super().__init__(message)
        self.status = status
        self.message = message
        self.errors = errors

    def body(self):
        out = {"message": self.message}
        if self.errors is not None:
            out["errors"] = self.errors
        return out


def validation_error(errors):
    """The field-error shape: untranslated rule keys, the first one as the message with
    "(and N more errors)" when there are more."""
    flat = [rule for rules in errors.values() for rule in rules]
    message = flat[0]
    more = len(flat) - 1
    if more == 1:
        message += " (and 1 more error)"
    elif more > 1:
        message += " (and %d more errors)" % more
    return ApiError(422, message, errors)


def as_int(value):
    if isinstance(value, bool):
        return None
    if isinstance(value, int):
        return value
    if isinstance(value, str) and re.fullmatch(r"-?\d+", value.strip()):
        return int(value.strip())
    return None


def text(value):
    return value.strip() if isinstance(value, str) else ""


def png_bytes(width, height, colour_a, colour_b):
    """A small gradient PNG, so the seed needs no image file."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            t = (x + y) / float(width + height)
            row += bytes(int(a + (b - a) * t) for a, b in zip(colour_a, colour_b))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def image_info(data):
    """(mime, width, height) of a PNG, JPEG, GIF or WebP, else None."""
    if data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) >= 24:
        w, h = struct.unpack(">II", data[16:24])
        return "image/png", w, h
    if data[:6] in (b"GIF87a", b"GIF89a") and len(data) >= 10:
        w, h = struct.unpack("<HH", data[6:10])
        return "image/gif", w, h
    if data.startswith(b"RIFF") and data[8:12] == b"WEBP":
        return "image/webp", None, None
    if data.startswith(b"\xff\xd8"):
        i = 2
        while i + 9 < len(data):
            if data[i] != 0xFF:
                i += 1
                continue
            marker = data[i + 1]
            if marker in (0xC0, 0xC1, 0xC2, 0xC3):
                h, w = struct.unpack(">HH", data[i + 5:i + 9])
                return "image/jpeg", w, h
            length = struct.unpack(">H", data[i + 2:i + 4])[0]
            i += 2 + length
        return "image/jpeg", None, None
    return None


def parse_multipart(content_type, body):
    """Fields and files of a multipart/form-data body: ({name: text}, {name: (filename, bytes)})."""
    message = BytesParser(policy=policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    fields, files = {}, {}
    if not message.is_multipart():
        return fields, files
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        if not name:
            continue
        payload = part.get_payload(decode=True) or b""
        filename = part.get_filename()
        if filename is not None:
            files[name] = (filename, payload)
        else:
            fields[name] = payload.decode("utf-8", "replace")
    return fields, files


# ----------------------------------------------------------------------------- realtime

class Realtime:
    """Triggers events on the soketi server through its HTTP API."""

    def __init__(self, url, app_id, key, secret):
        self.url = url.rstrip("/") if url else None
        self.app_id = app_id
        self.key = key
        self.secret = secret
        self.log = []  # every event triggered, with its outcome
        self.log_lock = threading.Lock()

    def sign_channel(self, socket_id, channel):
        digest = hmac.new(self.secret.encode(), ("%s:%s" % (socket_id, channel)).encode(),
                          hashlib.sha256).hexdigest()
        return "%s:%s" % (self.key, digest)

    def trigger(self, channel, name, data):
        entry = {"channel": channel, "name": name, "data": data, "status": None, "at": now_iso()}
        if self.url:
            payload = json.dumps({"name": name, "channels": [channel],
                                  "data": json.dumps(data, ensure_ascii=False)},
                                 ensure_ascii=False).encode("utf-8")
            path = "/apps/%s/events" % self.app_id
            query = "auth_key=%s&auth_timestamp=%d&auth_version=1.0&body_md5=%s" % (
                self.key, int(time.time()), hashlib.md5(payload).hexdigest())
            signature = hmac.new(self.secret.encode(), ("POST\n%s\n%s" % (path, query)).encode(),
                                 hashlib.sha256).hexdigest()
            request = urllib.request.Request(
                "%s%s?%s&auth_signature=%s" % (self.url, path, query, signature), data=payload,
                method="POST", headers={"Content-Type": "application/json"})
            try:
                with urllib.request.urlopen(request, timeout=3) as reply:
                    entry["status"] = reply.status
            except urllib.error.HTTPError as failure:
                entry["status"] = failure.code
            except Exception as failure:  # soketi down: the event is lost, as it would be
                entry["status"] = 0
                entry["error"] = str(failure)
        with self.log_lock:
            self.log.append(entry)

    def channel_info(self, channel):
        """soketi's view of one channel ({"occupied": ...}), or None when it cannot be asked."""
        if not self.url:
            return None
        path = "/apps/%s/channels/%s" % (self.app_id, channel)
        query = "auth_key=%s&auth_timestamp=%d&auth_version=1.0" % (self.key, int(time.time()))
        signature = hmac.new(self.secret.encode(), ("GET\n%s\n%s" % (path, query)).encode(),
                             hashlib.sha256).hexdigest()
        try:
            with urllib.request.urlopen("%s%s?%s&auth_signature=%s" % (
                    self.url, urllib.parse.quote(path), query, signature), timeout=3) as reply:
                return json.loads(reply.read().decode("utf-8"))
        except Exception:
            return None


# ----------------------------------------------------------------------------- voice

class RoomService:
    """Moderation through the LiveKit server's room service; a server that is not there
    (or a member who is not in the room) leaves the REST answer unchanged."""

    def __init__(self, url, key, secret):
        self.url = re.sub(r"^ws", "http", url.rstrip("/")) if url else None
        self.key = key
        self.secret = secret
        self.log = []

    def token(self, claims):
        now = int(time.time())
        body = dict({"iss": self.key, "nbf": now - 10, "exp": now + 6 * 3600}, **claims)
        signing_input = (b64url(json.dumps({"alg": "HS256", "typ": "JWT"}, separators=(",", ":")).encode()) +
                         "." + b64url(json.dumps(body, separators=(",", ":"), ensure_ascii=False).encode()))
        signature = hmac.new(self.secret.encode(), signing_input.encode(), hashlib.sha256).digest()
        return signing_input + "." + b64url(signature)

    def call(self, method, room, body):
        entry = {"method": method, "room": room, "status": None}
        result = None
        if self.url:
            token = self.token({"sub": "qorvel-backend", "video": {"roomAdmin": True, "room": room}})
            request = urllib.request.Request(
                "%s/twirp/livekit.RoomService/%s" % (self.url, method),
                data=json.dumps(dict(body, room=room)).encode(), method="POST",
                headers={"Content-Type": "application/json", "Authorization": "Bearer " + token})
            try:
                with urllib.request.urlopen(request, timeout=3) as reply:
                    entry["status"] = reply.status
                    result = json.loads(reply.read() or b"{}")
            except urllib.error.HTTPError as failure:
                entry["status"] = failure.code
            except Exception as failure:
                entry["status"] = 0
                entry["error"] = str(failure)
        self.log.append(entry)
        return result

    def set_microphone_allowed(self, room, identity, allowed):
        # An empty source list allows every source; a mute leaves only the screen share.
        sources = [] if allowed else ["SCREEN_SHARE", "SCREEN_SHARE_AUDIO"]
        self.call("UpdateParticipant", room, {"identity": identity, "permission": {
            "canPublish": True, "canSubscribe": True, "canPublishData": True,
            "canPublishSources": sources}})

    def remove(self, room, identity):
        self.call("RemoveParticipant", room, {"identity": identity})

    def stop_screen_share(self, room, identity):
        info = self.call("GetParticipant", room, {"identity": identity}) or {}
        for track in info.get("tracks", []):
            if track.get("source") in ("SCREEN_SHARE", "SCREEN_SHARE_AUDIO") and not track.get("muted"):
                self.call("MutePublishedTrack", room, {"identity": identity, "trackSid": track["sid"],
                                                       "muted": True})

    def send_move(self, room, identity, ticket):
        payload = json.dumps({"type": "voice_move", "ticket": ticket}).encode()
        self.call("SendData", room, {"data": base64.b64encode(payload).decode(), "kind": "RELIABLE",
                                     "destinationIdentities": [identity], "topic": "voice_moderation"})


# ----------------------------------------------------------------------------- state

def seed_state():
    """Users, two communities with text and voice channels, and some 60 messages."""
    now = utc_now()
    s = {
        "next_id": {"user": 1, "community": 1, "channel": 1, "message": 1001, "report": 1},
        "users": {}, "tokens": {}, "communities": {}, "channels": {}, "messages": {},
        "uploads": {}, "reports": [], "relocations": {}, "pending_registrations": [],
        "settings": {"registration_approval": False},
        "announcements": [{"id": 1, "title": "本地测试服务", "body": "这是本机上的测试服务，数据在重启后恢复为初始状态。",
                           "level": "info"}],
        "version": {"latest_version": None, "min_version": None,
                    "windows_download_url": None, "ios_download_url": None,
                    "release_notes": None},
    }

    def new_id(kind):
        value = s["next_id"][kind]
        s["next_id"][kind] += 1
        return value

    def user(nickname, banned=False, activity=None):
        uid = new_id("user")
        s["users"][str(uid)] = {
            "id": uid, "nickname": nickname, "password": SEED_PASSWORD, "avatar_url": None,
            "banned": banned, "can_original_screen_share": nickname == "alice",
            "activity_type": activity[0] if activity else None,
            "activity_name": activity[1] if activity else None,
            "presence_at": iso(now) if activity else None, "pending": False}
        return uid

    alice = user("alice")
    bob = user("bob", activity=("game", "星际远征"))
    carol = user("carol")
    dave = user("dave")
    mallory = user("mallory", banned=True)

    def community(name, owner, members, description, code):
        cid = new_id("community")
        s["communities"][str(cid)] = {
            "id": cid, "name": name, "owner_id": owner, "avatar_url": None,
            "description": description, "invite_code": code,
            "members": {str(uid): role for uid, role in members}, "bans": []}
        return cid

    def channel(cid, name, kind, position, description="", password=None, locked=False):
        chid = new_id("channel")
        s["channels"][str(chid)] = {
            "id": chid, "community_id": cid, "name": name, "type": kind, "position": position,
            "description": description, "password": password, "voice_locked": locked,
            "voice_members": [], "screen_share": None, "muted_voice": [],
            "notification": {}, "read": {}}
        return chid

    squad = community("夜猫子小队", alice, [(alice, "owner"), (bob, "admin"), (carol, "member"), (mallory, "member")],
                      "深夜开黑的固定车队", "NIGHTOWL")
    general = channel(squad, "综合", "text", 0, "日常聊天")
    tips = channel(squad, "攻略", "text", 1, "攻略与心得")
    lobby = channel(squad, "语音大厅", "voice", 2)
    channel(squad, "开黑房", "voice", 3, password="1234")
    channel(squad, "管理室", "voice", 4, locked=True)
    s["channels"][str(lobby)]["voice_members"] = [bob, carol]

    weekend = community("周末车队", dave, [(dave, "owner"), (alice, "member"), (carol, "member")],
                        "周末一起玩", "WEEKEND1")
    chat = channel(weekend, "闲聊", "text", 0)
    channel(weekend, "车队语音", "voice", 1)

    lines = [
        "今晚几点上线？", "九点吧，先把日常做了", "我可能晚一点", "新版本的活动开了", "奖励看起来不错",
        "有人组队刷副本吗", "算我一个", "我也来", "语音大厅见", "昨天那局太惊险了",
        "最后一波团战赢了", "辅助很关键", "下次换个阵容试试", "我练了新英雄", "什么英雄？",
        "那个远程法师", "手感怎么样", "还在熟悉技能", "加油", "周末有空吗",
        "周六下午可以", "周日不行，要加班", "那就周六", "记得提前上线更新", "更新包好大",
        "我已经下好了", "网速真快", "哈哈", "今天的任务做完了", "我还差两个",
        "一起做吧", "好的，等我五分钟", "来了", "开始吧", "这个 boss 怎么打",
        "先打小怪", "注意躲技能", "我掉线了", "重连一下", "回来了",
        "刚才卡了", "服务器有点延迟", "现在好了", "继续", "打完了！",
        "掉了好装备", "恭喜", "运气不错", "下一个副本？", "休息一下",
        "我去吃饭", "回来再说", "我回来了", "人齐了吗", "还差一个",
        "等等 carol", "我在", "出发", "今晚状态不错", "明天继续",
    ]
    authors = [alice, bob, carol]
    start = now - dt.timedelta(minutes=3 * len(lines) + 10)
    ids = []
    for i, body in enumerate(lines):
        mid = new_id("message")
        ids.append(mid)
        s["messages"][str(mid)] = {
            "id": mid, "channel_id": general, "author_id": authors[i % 3], "body": body,
            "client_id": None, "created_at": iso(start + dt.timedelta(minutes=3 * i, seconds=i)),
            "edited_at": None, "pinned_at": None, "image": None, "reply_to_id": None,
            "reactions": {}}
    messages = s["messages"]
    messages[str(ids[23])]["pinned_at"] = iso(start + dt.timedelta(minutes=3 * 23 + 1))
    messages[str(ids[44])]["reactions"] = {"👍": [bob, carol], "🎉": [alice]}
    messages[str(ids[46])]["reactions"] = {"😂": [alice]}
    messages[str(ids[55])]["reply_to_id"] = ids[53]
    messages[str(ids[12])]["edited_at"] = iso(start + dt.timedelta(minutes=3 * 12 + 2))
    # The image: a message with a picture and no text.
    name = "seed-screenshot.png"
    s["uploads"][name] = {"mime": "image/png",
                          "data": base64.b64encode(png_bytes(160, 96, (40, 90, 200), (230, 120, 60))).decode()}
    image_msg = messages[str(ids[45])]
    image_msg["body"] = ""
    image_msg["image"] = {"name": name, "mime": "image/png", "width": 160, "height": 96}
    for uid in (alice,):
        s["channels"][str(general)]["read"][str(uid)] = ids[49]
    for body_text, author, minutes in (("这个频道放攻略", bob, 400), ("新地图的路线图我晚点发", carol, 300)):
        mid = new_id("message")
        messages[str(mid)] = {
            "id": mid, "channel_id": tips, "author_id": author, "body": body_text, "client_id": None,
            "created_at": iso(now - dt.timedelta(minutes=minutes)), "edited_at": None,
            "pinned_at": None, "image": None, "reply_to_id": None, "reactions": {}}
    for body_text, author, minutes in (("周六下午两点集合", dave, 90), ("收到", alice, 80)):
        mid = new_id("message")
        messages[str(mid)] = {
            "id": mid, "channel_id": chat, "author_id": author, "body": body_text, "client_id": None,
            "created_at": iso(now - dt.timedelta(minutes=minutes)), "edited_at": None,
            "pinned_at": None, "image": None, "reply_to_id": None, "reactions": {}}
    return s


class Service:
    def __init__(self, options):
        self.options = options
        self.lock = threading.RLock()
        self.realtime = Realtime(options.pusher_url, options.pusher_app_id, options.pusher_key,
                                 options.pusher_secret)
        self.rooms = RoomService(options.livekit_url, options.livekit_key, options.livekit_secret)
        self.state = None
        self.requests = []
        self.fail_rules = []
        self.base_url = None  # set once the port is known
        if options.state and os.path.exists(options.state):
            with open(options.state, encoding="utf-8") as f:
                self.state = json.load(f)
        else:
            self.reset()

    def reset(self):
        self.state = seed_state()
        self.state["version"]["latest_version"] = self.options.latest_version
        self.requests = []
        self.fail_rules = []
        with self.realtime.log_lock:
            self.realtime.log = []
        self.rooms.log = []

    def save(self):
        if not self.options.state:
            return
        with self.lock:
            tmp = self.options.state + ".tmp"
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump(self.state, f, ensure_ascii=False)
            os.replace(tmp, self.options.state)

    # --- lookups
    def new_id(self, kind):
        value = self.state["next_id"][kind]
        self.state["next_id"][kind] += 1
        return value

    def user(self, uid):
        return self.state["users"].get(str(uid))

    def find_user_by_nickname(self, nickname):
        for u in self.state["users"].values():
            if u["nickname"].lower() == nickname.lower():
                return u
        return None

    def community(self, cid):
        c = self.state["communities"].get(str(cid)) if as_int(cid) is not None else None
        if c is None:
            raise ApiError(404, "服务器不存在")
        return c

    def channel(self, chid):
        c = self.state["channels"].get(str(chid)) if as_int(chid) is not None else None
        if c is None:
            raise ApiError(404, "频道不存在")
        return c

    def message(self, mid):
        m = self.state["messages"].get(str(mid)) if as_int(mid) is not None else None
        if m is None:
            raise ApiError(404, "消息不存在")
        return m

    def role(self, community, uid):
        return community["members"].get(str(uid))

    def require_member(self, community, uid):
        role = self.role(community, uid)
        if role is None:
            raise ApiError(403, "你不是该服务器的成员")
        return role

    def require_manager(self, community, uid):
        if self.require_member(community, uid) not in ("owner", "admin"):
            raise ApiError(403, TEXT_FORBIDDEN)

    def require_owner(self, community, uid):
        if self.require_member(community, uid) != "owner":
            raise ApiError(403, "只有创建者可以执行此操作")

    def online(self, u):
        at = u.get("presence_at")
        if not at:
            return False
        moment = dt.datetime.strptime(at, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=dt.timezone.utc)
        return utc_now() - moment < dt.timedelta(seconds=90)

    # --- records as the client reads them
    def user_json(self, u):
        return {"id": u["id"], "nickname": u["nickname"], "avatar_url": u["avatar_url"],
                "can_original_screen_share": u["can_original_screen_share"]}

    def upload_url(self, name):
        return "%s/uploads/%s" % (self.base_url, urllib.parse.quote(name))

    def message_json(self, m, viewer=None):
        author = self.user(m["author_id"])
        reply = None
        if m.get("reply_to_id") is not None:
            quoted = self.state["messages"].get(str(m["reply_to_id"]))
            if quoted is not None:
                quoted_author = self.user(quoted["author_id"])
                reply = {"id": quoted["id"], "body": quoted["body"] or None,
                         "author_name": quoted_author["nickname"] if quoted_author else None}
            else:
                reply = {"id": m["reply_to_id"], "body": None, "author_name": None}
        image = None
        if m.get("image"):
            image = {"url": self.upload_url(m["image"]["name"]), "mime": m["image"]["mime"],
                     "width": m["image"]["width"], "height": m["image"]["height"]}
        return {
            "id": m["id"], "channel_id": m["channel_id"], "client_id": m["client_id"],
            "body": m["body"],
            "author": self.user_json(author) if author else None,
            "created_at": m["created_at"], "edited_at": m["edited_at"], "pinned_at": m["pinned_at"],
            "image": image, "reply_to": reply,
            "reactions": [{"emoji": emoji, "count": len(users), "me": viewer in users}
                          for emoji, users in m["reactions"].items() if users],
        }

    def channel_messages(self, chid):
        return sorted((m for m in self.state["messages"].values() if m["channel_id"] == chid),
                      key=lambda m: m["id"])

    def channel_json(self, ch, uid):
        settings = ch["notification"].get(str(uid), {})
        last = None
        msgs = self.channel_messages(ch["id"])
        if msgs:
            newest = msgs[-1]
            sender = self.user(newest["author_id"])
            last = {"id": newest["id"], "body": newest["body"],
                    "image_url": self.upload_url(newest["image"]["name"]) if newest.get("image") else None,
                    "sender_name": sender["nickname"] if sender else None,
                    "created_at": newest["created_at"]}
        read = ch["read"].get(str(uid), 0)
        unread = sum(1 for m in msgs if m["id"] > read and m["author_id"] != uid) if ch["type"] == "text" else 0
        return {
            "id": ch["id"], "community_id": ch["community_id"], "name": ch["name"],
            "type": ch["type"], "description": ch["description"], "position": ch["position"],
            "voice_locked": ch["voice_locked"], "has_password": ch["password"] is not None,
            "unread_count": unread, "muted": settings.get("muted", False),
            "notify_level": settings.get("notify_level", "all"),
            "online_count": len(ch["voice_members"]) if ch["type"] == "voice" else None,
            "screen_sharing": ch["screen_share"] is not None,
            "last_message": last,
        }

    def community_channels(self, cid):
        return sorted((c for c in self.state["channels"].values() if c["community_id"] == cid),
                      key=lambda c: (c["type"] != "text", c["position"], c["id"]))

    def community_json(self, c, uid):
        return {"id": c["id"], "name": c["name"], "avatar_url": c["avatar_url"],
                "description": c["description"], "owner_id": c["owner_id"],
                "role": self.role(c, uid),
                "channels": [self.channel_json(ch, uid) for ch in self.community_channels(c["id"])]}

    def broadcast_message(self, name, m):
        self.realtime.trigger("private-channels.%d" % m["channel_id"], name,
                              {"message": self.message_json(m)})

    # --- voice tokens
    def voice_token(self, ch, u, role):
        return self.rooms.token({
            "sub": str(u["id"]), "name": u["nickname"],
            "metadata": json.dumps({"user_id": u["id"], "avatar_url": u["avatar_url"],
                                    "community_role": role}, ensure_ascii=False),
            "video": {"roomJoin": True, "room": room_name(ch), "canPublish": True,
                      "canSubscribe": True, "canPublishData": True},
        })


def room_name(ch):
    return "voice-%d" % ch["id"]


# ----------------------------------------------------------------------------- endpoints

class Request:
    def __init__(self, service, method, path, query, headers, raw_body):
        self.service = service
        self.method = method
        self.path = path
        self.query = query
        self.headers = headers
        self.raw_body = raw_body
        self.params = ()
        self._json = None

    def json(self):
        if self._json is None:
            ctype = self.headers.get("content-type", "")
            if self.raw_body and "json" in ctype:
                try:
                    value = json.loads(self.raw_body.decode("utf-8"))
                except ValueError:
                    raise ApiError(400, "请求格式错误")
                self._json = value if isinstance(value, dict) else {}
            elif self.raw_body and "x-www-form-urlencoded" in ctype:
                self._json = {k: v[0] for k, v in urllib.parse.parse_qs(
                    self.raw_body.decode("utf-8"), keep_blank_values=True).items()}
            else:
                self._json = {}
        return self._json

    def form(self):
        return parse_multipart(self.headers.get("content-type", ""), self.raw_body)

    def token(self):
        header = self.headers.get("authorization", "")
        return header[7:].strip() if header.lower().startswith("bearer ") else ""

    def user(self):
        uid = self.service.state["tokens"].get(self.token()) if self.token() else None
        u = self.service.user(uid) if uid is not None else None
        if u is None:
            raise ApiError(401, TEXT_UNAUTHENTICATED)
        if u["banned"]:
            raise ApiError(403, TEXT_BANNED)
        return u


ROUTES = []


def route(method, pattern):
    def register(fn):
        ROUTES.append((method, re.compile("^" + pattern + "$"), fn))
        return fn
    return register


def ok(data=None, status=200):
    return status, {"data": data}


# --- sign-in, profile and presence

def check_nickname(nickname, errors, service, except_uid=None):
    if not nickname:
        errors.setdefault("nickname", []).append("validation.required")
    elif len(nickname) < 2:
        errors.setdefault("nickname", []).append("validation.min.string")
    elif len(nickname) > 50:
        errors.setdefault("nickname", []).append("validation.max.string")
    elif not NICKNAME_RE.match(nickname):
        errors.setdefault("nickname", []).append("validation.regex")
    else:
        other = service.find_user_by_nickname(nickname)
        pending = any(p["nickname"].lower() == nickname.lower()
                      for p in service.state["pending_registrations"])
        if (other is not None and other["id"] != except_uid) or pending:
            errors.setdefault("nickname", []).append("validation.unique")


def check_password(password, confirmation, errors, key="password"):
    if not password:
        errors.setdefault(key, []).append("validation.required")
    elif len(password) < 8:
        errors.setdefault(key, []).append("validation.min.string")
    elif confirmation is not None and password != confirmation:
        errors.setdefault(key, []).append("validation.confirmed")


def issue_token(service, u):
    token = "%d|%s" % (u["id"], secrets.token_hex(20))
    service.state["tokens"][token] = u["id"]
    return token


@route("POST", "/auth/register")
def register(req):
    s = req.service
    body = req.json()
    nickname = text(body.get("nickname"))
    password = body.get("password") if isinstance(body.get("password"), str) else ""
    errors = {}
    check_nickname(nickname, errors, s)
    check_password(password, body.get("password_confirmation") if isinstance(
        body.get("password_confirmation"), str) else "", errors)
    if errors:
        raise validation_error(errors)
    if s.state["settings"]["registration_approval"]:
        s.state["pending_registrations"].append({"nickname": nickname, "password": password,
                                                 "at": now_iso()})
        return 202, {"message": TEXT_PENDING_APPROVAL}
    uid = s.new_id("user")
    u = {"id": uid, "nickname": nickname, "password": password, "avatar_url": None,
         "banned": False, "can_original_screen_share": False, "activity_type": None,
         "activity_name": None, "presence_at": None, "pending": False}
    s.state["users"][str(uid)] = u
    return ok({"token": issue_token(s, u), "user": s.user_json(u)}, 201)


@route("POST", "/auth/login")
def login(req):
    s = req.service
    body = req.json()
    nickname = text(body.get("nickname"))
    password = body.get("password") if isinstance(body.get("password"), str) else ""
    errors = {}
    if not nickname:
        errors["nickname"] = ["validation.required"]
    if not password:
        errors["password"] = ["validation.required"]
    if errors:
        raise validation_error(errors)
    u = s.find_user_by_nickname(nickname)
    if u is None or not hmac.compare_digest(u["password"].encode(), password.encode()):
        if any(p["nickname"].lower() == nickname.lower() for p in s.state["pending_registrations"]):
            raise ApiError(403, "账号正在审核中，请稍后再试")
        raise ApiError(422, "用户名或密码错误", {"nickname": ["用户名或密码错误"]})
    if u["banned"]:
        raise ApiError(403, TEXT_BANNED)
    return ok({"token": issue_token(s, u), "user": s.user_json(u)})


@route("POST", "/auth/logout")
def logout(req):
    req.user()
    req.service.state["tokens"].pop(req.token(), None)
    return 204, None


@route("GET", "/me")
def me(req):
    return ok(req.service.user_json(req.user()))


@route("PATCH", "/me")
def update_me(req):
    u = req.user()
    nickname = text(req.json().get("nickname"))
    errors = {}
    check_nickname(nickname, errors, req.service, except_uid=u["id"])
    if errors:
        raise validation_error(errors)
    u["nickname"] = nickname
    return ok(req.service.user_json(u))


def store_upload(service, data, prefix):
    info = image_info(data)
    if info is None:
        raise validation_error({"image": ["validation.image"]})
    if len(data) > MAX_IMAGE_BYTES:
        raise validation_error({"image": ["validation.max.file"]})
    mime, width, height = info
    name = "%s-%s.%s" % (prefix, secrets.token_hex(6), mime.split("/")[1])
    service.state["uploads"][name] = {"mime": mime, "data": base64.b64encode(data).decode()}
    return name, mime, width, height


@route("POST", "/me/avatar")
def upload_avatar(req):
    u = req.user()
    _, files = req.form()
    if "avatar" not in files:
        raise validation_error({"avatar": ["validation.required"]})
    name, *_ = store_upload(req.service, files["avatar"][1], "avatar")
    u["avatar_url"] = req.service.upload_url(name)
    return ok(req.service.user_json(u))


@route("PUT", "/me/password")
def update_password(req):
    u = req.user()
    body = req.json()
    current = body.get("current_password") if isinstance(body.get("current_password"), str) else ""
    password = body.get("password") if isinstance(body.get("password"), str) else ""
    errors = {}
    if not current:
        errors["current_password"] = ["validation.required"]
    elif not hmac.compare_digest(current.encode(), u["password"].encode()):
        errors["current_password"] = ["当前密码不正确"]
    check_password(password, body.get("password_confirmation") if isinstance(
        body.get("password_confirmation"), str) else "", errors)
    if errors:
        raise validation_error(errors)
    u["password"] = password
    return 204, None


@route("PUT", "/me/presence")
def update_presence(req):
    u = req.user()
    body = req.json()
    kind = body.get("activity_type")
    name = body.get("activity_name")
    if kind is not None and kind not in ("game", "music", "app"):
        raise validation_error({"activity_type": ["validation.in"]})
    u["activity_type"] = kind if isinstance(kind, str) else None
    u["activity_name"] = name[:120] if isinstance(name, str) else None
    u["presence_at"] = now_iso()
    return 204, None


@route("GET", "/me/voice-relocation")
def peek_relocation(req):
    u = req.user()
    pending = req.service.state["relocations"].get(str(u["id"]))
    return ok(pending)


@route("POST", "/me/voice-relocation/claim")
def claim_relocation(req):
    u = req.user()
    ticket = req.json().get("ticket")
    pending = req.service.state["relocations"].get(str(u["id"]))
    if pending is None or not isinstance(ticket, str) or not hmac.compare_digest(
            pending["ticket"].encode(), ticket.encode()):
        raise ApiError(422, "移动请求已失效")
    del req.service.state["relocations"][str(u["id"])]
    return ok({"destination_channel_id": pending["destination_channel_id"]})


# --- communities and members

@route("GET", "/communities")
def communities(req):
    u = req.user()
    s = req.service
    mine = [c for c in s.state["communities"].values() if s.role(c, u["id"]) is not None]
    mine.sort(key=lambda c: c["id"])
    return ok([s.community_json(c, u["id"]) for c in mine])


def check_name(name, key="name"):
    if not name:
        raise validation_error({key: ["validation.required"]})
    if len(name) > 50:
        raise validation_error({key: ["validation.max.string"]})


@route("POST", "/communities")
def create_community(req):
    u = req.user()
    s = req.service
    name = text(req.json().get("name"))
    check_name(name)
    cid = s.new_id("community")
    code = secrets.token_hex(4).upper()
    c = {"id": cid, "name": name, "owner_id": u["id"], "avatar_url": None, "description": "",
         "invite_code": code, "members": {str(u["id"]): "owner"}, "bans": []}
    s.state["communities"][str(cid)] = c
    for position, (chname, kind) in enumerate((("综合", "text"), ("语音大厅", "voice"))):
        chid = s.new_id("channel")
        s.state["channels"][str(chid)] = {
            "id": chid, "community_id": cid, "name": chname, "type": kind, "position": position,
            "description": "", "password": None, "voice_locked": False, "voice_members": [],
            "screen_share": None, "muted_voice": [], "notification": {}, "read": {}}
    return ok(s.community_json(c, u["id"]), 201)


@route("PATCH", r"/communities/([^/]+)")
def update_community(req):
    u = req.user()
    c = req.service.community(req.params[0])
    req.service.require_manager(c, u["id"])
    name = text(req.json().get("name"))
    check_name(name)
    c["name"] = name
    return ok(req.service.community_json(c, u["id"]))


@route("DELETE", r"/communities/([^/]+)")
def delete_community(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_owner(c, u["id"])
    for ch in s.community_channels(c["id"]):
        for m in s.channel_messages(ch["id"]):
            del s.state["messages"][str(m["id"])]
        del s.state["channels"][str(ch["id"])]
    del s.state["communities"][str(c["id"])]
    return 204, None


@route("POST", r"/communities/([^/]+)/avatar")
def upload_community_avatar(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_manager(c, u["id"])
    _, files = req.form()
    if "avatar" not in files:
        raise validation_error({"avatar": ["validation.required"]})
    name, *_ = store_upload(s, files["avatar"][1], "community")
    c["avatar_url"] = s.upload_url(name)
    return ok({"id": c["id"], "avatar_url": c["avatar_url"]})


@route("GET", r"/communities/([^/]+)/invite")
def community_invite(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_member(c, u["id"])
    return ok({"code": c["invite_code"], "url": "%s/invite/%s" % (s.options.web_url or s.base_url,
                                                                 c["invite_code"])})


@route("DELETE", r"/communities/([^/]+)/membership")
def leave_community(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    if s.require_member(c, u["id"]) == "owner":
        raise ApiError(422, "创建者不能退出服务器，请先转让或解散")
    del c["members"][str(u["id"])]
    return 204, None


@route("GET", r"/communities/([^/]+)/members")
def list_members(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_member(c, u["id"])
    order = {"owner": 0, "admin": 1}
    members = []
    for uid, role in sorted(c["members"].items(), key=lambda kv: (order.get(kv[1], 2), int(kv[0]))):
        m = s.user(uid)
        if m is None:
            continue
        online = s.online(m)
        members.append({"user_id": m["id"], "role": role, "nickname": m["nickname"],
                        "avatar_url": m["avatar_url"], "online": online,
                        "activity_type": m["activity_type"] if online else None,
                        "activity_name": m["activity_name"] if online else None})
    return ok({"members": members})


@route("PUT", r"/communities/([^/]+)/memberships")
def update_membership(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_owner(c, u["id"])
    body = req.json()
    target = as_int(body.get("user_id"))
    role = body.get("role")
    if role not in ("admin", "member"):
        raise validation_error({"role": ["validation.in"]})
    if target is None or s.role(c, target) is None:
        raise ApiError(404, "成员不存在")
    if s.role(c, target) == "owner":
        raise ApiError(422, "不能调整创建者的角色")
    c["members"][str(target)] = role
    return 204, None


def removable_member(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_manager(c, u["id"])
    target = as_int(req.params[1])
    target_role = s.role(c, target) if target is not None else None
    if target_role is None:
        raise ApiError(404, "成员不存在")
    if target_role == "owner" or (target_role == "admin" and s.role(c, u["id"]) != "owner"):
        raise ApiError(403, TEXT_FORBIDDEN)
    return c, target


@route("DELETE", r"/communities/([^/]+)/memberships/([^/]+)")
def kick_member(req):
    c, target = removable_member(req)
    del c["members"][str(target)]
    return 204, None


@route("POST", r"/communities/([^/]+)/bans/([^/]+)")
def ban_member(req):
    c, target = removable_member(req)
    del c["members"][str(target)]
    if target not in c["bans"]:
        c["bans"].append(target)
    return 204, None


@route("POST", r"/communities/([^/]+)/channels")
def create_channel(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_manager(c, u["id"])
    body = req.json()
    name = text(body.get("name"))
    check_name(name)
    kind = body.get("type", "voice")
    if kind not in ("voice", "text"):
        raise validation_error({"type": ["validation.in"]})
    chid = s.new_id("channel")
    position = max([ch["position"] for ch in s.community_channels(c["id"])] or [-1]) + 1
    ch = {"id": chid, "community_id": c["id"], "name": name, "type": kind, "position": position,
          "description": "", "password": None, "voice_locked": False, "voice_members": [],
          "screen_share": None, "muted_voice": [], "notification": {}, "read": {}}
    s.state["channels"][str(chid)] = ch
    return ok(s.channel_json(ch, u["id"]), 201)


@route("PUT", r"/communities/([^/]+)/channels/reorder")
def reorder_channels(req):
    u = req.user()
    s = req.service
    c = s.community(req.params[0])
    s.require_manager(c, u["id"])
    ids = req.json().get("channel_ids")
    if not isinstance(ids, list) or not ids:
        raise validation_error({"channel_ids": ["validation.required"]})
    voice = {ch["id"]: ch for ch in s.community_channels(c["id"]) if ch["type"] == "voice"}
    wanted = [as_int(i) for i in ids]
    if any(i not in voice for i in wanted) or len(set(wanted)) != len(wanted):
        raise validation_error({"channel_ids": ["validation.exists"]})
    base = min(ch["position"] for ch in voice.values())
    for offset, chid in enumerate(wanted):
        voice[chid]["position"] = base + offset
    return 204, None


# --- channels and messages

def member_channel(req, manager=False):
    u = req.user()
    s = req.service
    ch = s.channel(req.params[0])
    c = s.community(ch["community_id"])
    if manager:
        s.require_manager(c, u["id"])
    else:
        s.require_member(c, u["id"])
    return u, ch, c


@route("PUT", r"/channels/([^/]+)")
def update_channel(req):
    u, ch, _ = member_channel(req, manager=True)
    body = req.json()
    name = text(body.get("name"))
    check_name(name)
    description = body.get("description")
    if description is not None and not isinstance(description, str):
        raise validation_error({"description": ["validation.string"]})
    if description is not None and len(description) > 500:
        raise validation_error({"description": ["validation.max.string"]})
    ch["name"] = name
    ch["description"] = description.strip() if description else ""
    return ok(req.service.channel_json(ch, u["id"]))


@route("DELETE", r"/channels/([^/]+)")
def delete_channel(req):
    _, ch, _ = member_channel(req, manager=True)
    s = req.service
    for m in s.channel_messages(ch["id"]):
        del s.state["messages"][str(m["id"])]
    del s.state["channels"][str(ch["id"])]
    return 204, None


@route("GET", r"/channels/([^/]+)/preview")
def channel_preview(req):
    u = req.user()
    s = req.service
    ch = s.channel(req.params[0])
    c = s.community(ch["community_id"])
    owner = s.user(c["owner_id"])
    return ok({"channel_id": ch["id"], "community_name": c["name"],
               "owner_name": owner["nickname"] if owner else None,
               "member_count": len(c["members"]), "description": ch["description"] or c["description"],
               "online_count": len(ch["voice_members"]) if ch["type"] == "voice" else None})


@route("PUT", r"/channels/([^/]+)/notification")
def channel_notification(req):
    u, ch, _ = member_channel(req)
    body = req.json()
    level = body.get("notify_level", "all")
    if level not in ("all", "mentions", "none"):
        raise validation_error({"notify_level": ["validation.in"]})
    muted = body.get("muted") is True
    ch["notification"][str(u["id"])] = {"muted": muted, "notify_level": level}
    return ok({"channel_id": ch["id"], "muted": muted, "notify_level": level})


@route("PUT", r"/channels/([^/]+)/read")
def mark_read(req):
    u, ch, _ = member_channel(req)
    s = req.service
    mid = as_int(req.json().get("message_id"))
    msgs = s.channel_messages(ch["id"])
    if mid is None:
        mid = msgs[-1]["id"] if msgs else 0
    elif not any(m["id"] == mid for m in msgs):
        raise validation_error({"message_id": ["validation.exists"]})
    ch["read"][str(u["id"])] = max(mid, ch["read"].get(str(u["id"]), 0))
    # Read markers go to the reader's own channel; no channel subscriber reads them.
    s.realtime.trigger("private-users.%d" % u["id"], "channel.read",
                       {"channel_id": ch["id"], "last_read_message_id": ch["read"][str(u["id"])]})
    return 204, None


def encode_cursor(before_id):
    return base64.b64encode(json.dumps({"before": before_id}).encode()).decode()


def decode_cursor(cursor):
    try:
        value = json.loads(base64.b64decode(cursor.encode(), validate=True).decode())
        return int(value["before"])
    except Exception:
        raise validation_error({"cursor": ["validation.cursor"]})


@route("GET", r"/channels/([^/]+)/messages")
def message_page(req):
    u, ch, _ = member_channel(req)
    s = req.service
    limit = as_int(req.query.get("limit", "50"))
    if limit is None or limit < 1:
        limit = 50
    limit = min(limit, PAGE_LIMIT_MAX)
    msgs = s.channel_messages(ch["id"])
    cursor = req.query.get("cursor")
    if cursor:
        before = decode_cursor(cursor)
        msgs = [m for m in msgs if m["id"] < before]
    page = msgs[-limit:][::-1]  # newest first
    next_cursor = encode_cursor(page[-1]["id"]) if page and len(msgs) > limit else None
    return 200, {"data": [s.message_json(m, u["id"]) for m in page], "next_cursor": next_cursor,
                 "meta": {"next_cursor": next_cursor, "per_page": limit}}


@route("GET", r"/channels/([^/]+)/messages/pinned")
def pinned_messages(req):
    u, ch, _ = member_channel(req)
    s = req.service
    pinned = [m for m in s.channel_messages(ch["id"]) if m["pinned_at"]]
    pinned.sort(key=lambda m: m["pinned_at"], reverse=True)
    return ok([s.message_json(m, u["id"]) for m in pinned])


@route("GET", r"/channels/([^/]+)/messages/search")
def search_messages(req):
    u, ch, _ = member_channel(req)
    s = req.service
    q = req.query.get("q", "").strip()
    if not q:
        raise validation_error({"q": ["validation.required"]})
    found = [m for m in s.channel_messages(ch["id"]) if q.lower() in m["body"].lower()][::-1][:50]
    return ok([s.message_json(m, u["id"]) for m in found])


def text_channel_for_posting(req):
    u, ch, c = member_channel(req)
    return u, ch


def new_message(s, ch, u, body, client_id, reply_to_id=None, image=None):
    mid = s.new_id("message")
    m = {"id": mid, "channel_id": ch["id"], "author_id": u["id"], "body": body,
         "client_id": client_id, "created_at": now_iso(), "edited_at": None, "pinned_at": None,
         "image": image, "reply_to_id": reply_to_id, "reactions": {}}
    s.state["messages"][str(mid)] = m
    # The author has read up to their own message.
    ch["read"][str(u["id"])] = mid
    s.broadcast_message("message.created", m)
    return m


def existing_by_client_id(s, ch, u, client_id):
    if not client_id:
        return None
    for m in s.state["messages"].values():
        if m["channel_id"] == ch["id"] and m["author_id"] == u["id"] and m["client_id"] == client_id:
            return m
    return None


@route("POST", r"/channels/([^/]+)/messages")
def send_message(req):
    u, ch = text_channel_for_posting(req)
    s = req.service
    body = req.json()
    client_id = body.get("client_id") if isinstance(body.get("client_id"), str) else None
    message_body = body.get("body") if isinstance(body.get("body"), str) else ""
    errors = {}
    if not message_body.strip():
        errors["body"] = ["validation.required"]
    elif len(message_body) > MAX_BODY_CHARS:
        errors["body"] = ["validation.max.string"]
    if client_id is not None and len(client_id) > 64:
        errors["client_id"] = ["validation.max.string"]
    reply_to_id = None
    if "reply_to_id" in body and body["reply_to_id"] is not None:
        reply_to_id = as_int(body["reply_to_id"])
        quoted = s.state["messages"].get(str(reply_to_id)) if reply_to_id is not None else None
        if quoted is None or quoted["channel_id"] != ch["id"]:
            errors["reply_to_id"] = ["validation.exists"]
    if errors:
        raise validation_error(errors)
    # A retried post (same client id) gets the stored copy, not a second message.
    again = existing_by_client_id(s, ch, u, client_id)
    if again is not None:
        return ok(s.message_json(again, u["id"]))
    m = new_message(s, ch, u, message_body.strip(), client_id, reply_to_id)
    return ok(s.message_json(m, u["id"]), 201)


@route("POST", r"/channels/([^/]+)/messages/images")
def send_image_message(req):
    u, ch = text_channel_for_posting(req)
    s = req.service
    fields, files = req.form()
    if "image" not in files:
        raise validation_error({"image": ["validation.required"]})
    caption = fields.get("body", "").strip()
    if len(caption) > MAX_BODY_CHARS:
        raise validation_error({"body": ["validation.max.string"]})
    client_id = fields.get("client_id") or None
    again = existing_by_client_id(s, ch, u, client_id)
    if again is not None:
        return ok(s.message_json(again, u["id"]))
    name, mime, width, height = store_upload(s, files["image"][1], "image")
    m = new_message(s, ch, u, caption, client_id,
                    image={"name": name, "mime": mime, "width": width, "height": height})
    return ok(s.message_json(m, u["id"]), 201)


@route("POST", r"/channels/([^/]+)/voice-token")
def voice_token(req):
    u, ch, c = member_channel(req)
    s = req.service
    if ch["type"] != "voice":
        raise ApiError(422, "这不是语音频道")
    role = s.role(c, u["id"])
    manager = role in ("owner", "admin")
    if ch["voice_locked"] and not manager:
        raise ApiError(423, "频道已锁定")
    if ch["password"] is not None and not manager:
        given = req.json().get("password")
        if not isinstance(given, str) or not given:
            raise ApiError(403, "该频道需要密码")
        if not hmac.compare_digest(given.encode(), ch["password"].encode()):
            raise ApiError(403, "频道密码错误")
    for other in s.state["channels"].values():
        if u["id"] in other["voice_members"] and other is not ch:
            other["voice_members"].remove(u["id"])
    if u["id"] not in ch["voice_members"]:
        ch["voice_members"].append(u["id"])
    return ok({"url": s.options.livekit_url, "token": s.voice_token(ch, u, role)})


# --- messages and reports

def own_message(req, allow_manager=False):
    u = req.user()
    s = req.service
    m = s.message(req.params[0])
    ch = s.channel(m["channel_id"])
    c = s.community(ch["community_id"])
    role = s.require_member(c, u["id"])
    if m["author_id"] != u["id"] and not (allow_manager and role in ("owner", "admin")):
        raise ApiError(403, "只能操作自己的消息")
    return u, m


def member_message(req):
    u = req.user()
    s = req.service
    m = s.message(req.params[0])
    ch = s.channel(m["channel_id"])
    s.require_member(s.community(ch["community_id"]), u["id"])
    return u, m


@route("PATCH", r"/messages/([^/]+)")
def edit_message(req):
    u, m = own_message(req)
    s = req.service
    body = text(req.json().get("body"))
    if not body:
        raise validation_error({"body": ["validation.required"]})
    if len(body) > MAX_BODY_CHARS:
        raise validation_error({"body": ["validation.max.string"]})
    m["body"] = body
    m["edited_at"] = now_iso()
    s.broadcast_message("message.updated", m)
    return ok(s.message_json(m, u["id"]))


@route("DELETE", r"/messages/([^/]+)")
def delete_message(req):
    _, m = own_message(req, allow_manager=True)
    s = req.service
    del s.state["messages"][str(m["id"])]
    s.realtime.trigger("private-channels.%d" % m["channel_id"], "message.deleted",
                       {"id": m["id"], "channel_id": m["channel_id"]})
    return 204, None


@route("POST", r"/messages/([^/]+)/pin")
def pin_message(req):
    u, m = member_message(req)
    s = req.service
    if not m["pinned_at"]:
        m["pinned_at"] = now_iso()
        s.broadcast_message("message.pin.updated", m)
    return ok(s.message_json(m, u["id"]))


@route("DELETE", r"/messages/([^/]+)/pin")
def unpin_message(req):
    u, m = member_message(req)
    s = req.service
    if m["pinned_at"]:
        m["pinned_at"] = None
        s.broadcast_message("message.pin.updated", m)
    return ok(s.message_json(m, u["id"]))


def reaction_emoji(req):
    emoji = req.json().get("emoji")
    if not isinstance(emoji, str) or not emoji.strip():
        raise validation_error({"emoji": ["validation.required"]})
    if len(emoji) > 16:
        raise validation_error({"emoji": ["validation.max.string"]})
    return emoji.strip()


@route("POST", r"/messages/([^/]+)/reactions")
def react(req):
    u, m = member_message(req)
    s = req.service
    emoji = reaction_emoji(req)
    users = m["reactions"].setdefault(emoji, [])
    if u["id"] not in users:
        users.append(u["id"])
        s.broadcast_message("message.reactions.updated", m)
    return ok(s.message_json(m, u["id"]))


@route("DELETE", r"/messages/([^/]+)/reactions")
def unreact(req):
    u, m = member_message(req)
    s = req.service
    emoji = reaction_emoji(req)
    users = m["reactions"].get(emoji, [])
    if u["id"] in users:
        users.remove(u["id"])
        if not users:
            del m["reactions"][emoji]
        s.broadcast_message("message.reactions.updated", m)
    return ok(s.message_json(m, u["id"]))


@route("POST", "/reports")
def submit_report(req):
    u = req.user()
    s = req.service
    body = req.json()
    errors = {}
    if body.get("target_type") != "message":
        errors["target_type"] = ["validation.in"]
    target = as_int(body.get("target_id"))
    if target is None or str(target) not in s.state["messages"]:
        errors["target_id"] = ["validation.exists"]
    reason = body.get("reason")
    if not isinstance(reason, str) or not reason.strip():
        errors["reason"] = ["validation.required"]
    if errors:
        raise validation_error(errors)
    rid = s.new_id("report")
    s.state["reports"].append({"id": rid, "reporter_id": u["id"], "target_type": "message",
                               "target_id": target, "reason": reason,
                               "details": body.get("details"), "at": now_iso()})
    return ok({"id": rid}, 201)


# --- voice channels

def voice_channel(req):
    u, ch, c = member_channel(req, manager=True)
    if ch["type"] != "voice":
        raise ApiError(422, "这不是语音频道")
    return u, ch, c


def voice_member_channel(req):
    u, ch, c = member_channel(req)
    if ch["type"] != "voice":
        raise ApiError(422, "这不是语音频道")
    return u, ch, c


@route("PUT", r"/voice/channels/([^/]+)/password")
def set_voice_password(req):
    _, ch, _ = voice_channel(req)
    password = req.json().get("password")
    if not isinstance(password, str) or not password:
        raise validation_error({"password": ["validation.required"]})
    if len(password) > 64:
        raise validation_error({"password": ["validation.max.string"]})
    ch["password"] = password
    return 204, None


@route("DELETE", r"/voice/channels/([^/]+)/password")
def remove_voice_password(req):
    _, ch, _ = voice_channel(req)
    ch["password"] = None
    return 204, None


@route("POST", r"/voice/channels/([^/]+)/lock")
def lock_voice(req):
    _, ch, _ = voice_channel(req)
    ch["voice_locked"] = True
    return 204, None


@route("DELETE", r"/voice/channels/([^/]+)/lock")
def unlock_voice(req):
    _, ch, _ = voice_channel(req)
    ch["voice_locked"] = False
    return 204, None


@route("POST", r"/voice/channels/([^/]+)/screen-share/claim")
def claim_screen_share(req):
    u, ch, _ = voice_member_channel(req)
    body = req.json()
    quality = body.get("quality")
    if not isinstance(quality, str) or not quality:
        raise validation_error({"quality": ["validation.required"]})
    holder = ch["screen_share"]
    if holder and holder["user_id"] != u["id"] and body.get("force") is not True:
        other = req.service.user(holder["user_id"])
        raise ApiError(409, "%s 正在共享屏幕" % (other["nickname"] if other else "其他成员"))
    ch["screen_share"] = {"user_id": u["id"], "quality": quality, "touched_at": now_iso()}
    return 204, None


@route("DELETE", r"/voice/channels/([^/]+)/screen-share/claim")
def release_screen_share(req):
    u, ch, _ = voice_member_channel(req)
    if ch["screen_share"] and ch["screen_share"]["user_id"] == u["id"]:
        ch["screen_share"] = None
    return 204, None


@route("POST", r"/voice/channels/([^/]+)/screen-share/touch")
def touch_screen_share(req):
    u, ch, _ = voice_member_channel(req)
    if not ch["screen_share"] or ch["screen_share"]["user_id"] != u["id"]:
        raise ApiError(409, "你没有在共享屏幕")
    ch["screen_share"]["touched_at"] = now_iso()
    return 204, None


def voice_target(req):
    u, ch, c = voice_channel(req)
    target = as_int(req.params[1])
    if target is None or req.service.role(c, target) is None:
        raise ApiError(404, "成员不存在")
    if req.service.role(c, target) == "owner" and req.service.role(c, u["id"]) != "owner":
        raise ApiError(403, TEXT_FORBIDDEN)
    return u, ch, c, target


@route("POST", r"/voice/channels/([^/]+)/members/([^/]+)/mute")
def mute_voice_member(req):
    _, ch, _, target = voice_target(req)
    if target not in ch["muted_voice"]:
        ch["muted_voice"].append(target)
    req.service.rooms.set_microphone_allowed(room_name(ch), str(target), False)
    return 204, None


@route("DELETE", r"/voice/channels/([^/]+)/members/([^/]+)/mute")
def unmute_voice_member(req):
    _, ch, _, target = voice_target(req)
    if target in ch["muted_voice"]:
        ch["muted_voice"].remove(target)
    req.service.rooms.set_microphone_allowed(room_name(ch), str(target), True)
    return 204, None


@route("DELETE", r"/voice/channels/([^/]+)/members/([^/]+)")
def remove_voice_member(req):
    _, ch, _, target = voice_target(req)
    if target in ch["voice_members"]:
        ch["voice_members"].remove(target)
    req.service.rooms.remove(room_name(ch), str(target))
    return 204, None


@route("POST", r"/voice/channels/([^/]+)/members/([^/]+)/stop-screen-share")
def stop_member_screen_share(req):
    _, ch, _, target = voice_target(req)
    if ch["screen_share"] and ch["screen_share"]["user_id"] == target:
        ch["screen_share"] = None
    req.service.rooms.stop_screen_share(room_name(ch), str(target))
    return 204, None


@route("POST", r"/voice/channels/([^/]+)/members/([^/]+)/move")
def move_voice_member(req):
    _, ch, c, target = voice_target(req)
    s = req.service
    destination = as_int(req.json().get("destination_channel_id"))
    dest = s.state["channels"].get(str(destination)) if destination is not None else None
    if dest is None or dest["type"] != "voice" or dest["community_id"] != c["id"] or dest is ch:
        raise validation_error({"destination_channel_id": ["validation.exists"]})
    ticket = secrets.token_urlsafe(16)
    s.state["relocations"][str(target)] = {"community_id": c["id"],
                                           "destination_channel_id": dest["id"], "ticket": ticket}
    # The member hears of the move with its ticket, then leaves the old room and claims it.
    s.rooms.send_move(room_name(ch), str(target), ticket)
    s.rooms.remove(room_name(ch), str(target))
    if target in ch["voice_members"]:
        ch["voice_members"].remove(target)
    return 204, None


# --- invites and platform

def invite_community(s, code):
    for c in s.state["communities"].values():
        if c["invite_code"] == code:
            return c
    raise ApiError(404, "邀请码无效或已过期")


@route("GET", r"/invites/([^/]+)")
def invite_preview(req):
    u = req.user()
    s = req.service
    code = urllib.parse.unquote(req.params[0])
    c = invite_community(s, code)
    owner = s.user(c["owner_id"])
    return ok({"code": code, "is_usable": u["id"] not in c["bans"],
               "already_member": s.role(c, u["id"]) is not None,
               "community": {"id": c["id"], "name": c["name"],
                             "owner_name": owner["nickname"] if owner else None,
                             "member_count": len(c["members"]),
                             "description": c["description"], "avatar_url": c["avatar_url"]}})


@route("POST", r"/invites/([^/]+)/join")
def join_community(req):
    u = req.user()
    s = req.service
    c = invite_community(s, urllib.parse.unquote(req.params[0]))
    # Never the word for a platform ban here: the client would sign the user out.
    if u["id"] in c["bans"]:
        raise ApiError(403, "你已被禁止加入该服务器")
    c["members"].setdefault(str(u["id"]), "member")
    return ok({"id": c["id"], "name": c["name"]})


@route("GET", "/announcements/active")
def active_announcements(req):
    return ok(req.service.state["announcements"])


@route("GET", "/app/version")
def app_version(req):
    return ok(req.service.state["version"])


# --- channel authorisation for the realtime socket (at the host's root)

def broadcasting_auth(req):
    u = req.user()
    s = req.service
    body = req.json()
    socket_id = body.get("socket_id")
    channel = body.get("channel_name")
    if not isinstance(socket_id, str) or not re.fullmatch(r"\d+\.\d+", socket_id) or \
            not isinstance(channel, str):
        raise ApiError(422, "请求格式错误")
    allowed = False
    match = re.fullmatch(r"private-channels\.(\d+)", channel)
    if match:
        ch = s.state["channels"].get(match.group(1))
        if ch is not None:
            c = s.state["communities"].get(str(ch["community_id"]))
            allowed = c is not None and s.role(c, u["id"]) is not None
    match = re.fullmatch(r"private-users\.(\d+)", channel)
    if match:
        allowed = int(match.group(1)) == u["id"]
    if not allowed:
        raise ApiError(403, "无权订阅该频道")
    return 200, {"auth": s.realtime.sign_channel(socket_id, channel)}


# ----------------------------------------------------------------------------- control

def control(service, method, path, body):
    """The interface tests use: /__control/<what>."""
    what = path[len("/__control/"):]
    if method == "POST" and what == "reset":
        service.reset()
        return 200, {"ok": True}
    if method == "GET" and what == "requests":
        return 200, {"requests": service.requests}
    if method == "DELETE" and what == "requests":
        service.requests = []
        return 200, {"ok": True}
    if method == "GET" and what.startswith("channels/"):
        # Whether a client is subscribed to a realtime channel, as soketi sees it.
        info = service.realtime.channel_info(what[len("channels/"):])
        return (200, info) if info is not None else (502, {"message": "soketi did not answer"})
    if method == "GET" and what == "events":
        with service.realtime.log_lock:
            return 200, {"events": list(service.realtime.log)}
    if method == "GET" and what.startswith("screen-share/"):
        # Who holds a voice channel's share claim, if anybody.
        ch = service.state["channels"].get(what[len("screen-share/"):])
        if ch is None:
            return 404, {"message": "no such channel"}
        holder = ch["screen_share"]
        return 200, {"holder": holder["user_id"] if holder else None}
    if method == "GET" and what == "livekit":
        return 200, {"calls": list(service.rooms.log)}
    if method == "POST" and what == "settings":
        for key in ("registration_approval",):
            if key in body:
                service.state["settings"][key] = bool(body[key])
        if "latest_version" in body or "min_version" in body:
            for key in ("latest_version", "min_version"):
                if key in body:
                    service.state["version"][key] = body[key]
        if "announcements" in body and isinstance(body["announcements"], list):
            service.state["announcements"] = body["announcements"]
        return 200, {"settings": service.state["settings"]}
    if method == "POST" and what == "fail":
        # {"status": 500, "body": {...}, "method": "POST", "path": "/channels/", "count": 1,
        #  "drop": false, "delay_ms": 0}: the next matching requests fail (or wait) this way.
        rule = {"status": int(body.get("status", 500)),
                "body": body.get("body", {"message": "Server Error"}),
                "method": body.get("method"), "path": body.get("path"),
                "count": int(body.get("count", 1)), "drop": bool(body.get("drop", False)),
                "delay_ms": int(body.get("delay_ms", 0)),
                "then_continue": bool(body.get("then_continue", False))}
        service.fail_rules.append(rule)
        return 200, {"rules": len(service.fail_rules)}
    if method == "DELETE" and what == "fail":
        service.fail_rules = []
        return 200, {"ok": True}
    if method == "POST" and what == "ban":
        u = service.user(body.get("user_id"))
        if u is None:
            return 404, {"message": "no such user"}
        u["banned"] = bool(body.get("banned", True))
        return 200, {"ok": True}
    if method == "POST" and what == "save":
        service.save()
        return 200, {"ok": True}
    if method == "GET" and what == "seed":
        s = service.state
        return 200, {
            "password": SEED_PASSWORD,
            "users": [{"id": u["id"], "nickname": u["nickname"], "banned": u["banned"]}
                      for u in s["users"].values()],
            "communities": [{"id": c["id"], "name": c["name"], "invite_code": c["invite_code"],
                             "channels": [{"id": ch["id"], "name": ch["name"], "type": ch["type"]}
                                          for ch in service.community_channels(c["id"])]}
                            for c in s["communities"].values()],
            "pending_registrations": [p["nickname"] for p in s["pending_registrations"]],
        }
    return 404, {"message": "unknown control " + what}


# ----------------------------------------------------------------------------- HTTP

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QorvelLocal/1"
    service = None  # set in main

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.log_date_time_string(), fmt % args))

    def do_GET(self):
        self.handle_any()

    do_POST = do_PUT = do_PATCH = do_DELETE = do_GET

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def reply(self, status, payload, content_type="application/json", raw=None):
        data = raw if raw is not None else (
            b"" if payload is None else json.dumps(payload, ensure_ascii=False).encode("utf-8"))
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if status != 204 and self.command != "HEAD":
            self.wfile.write(data)

    def handle_any(self):
        service = self.service
        split = urllib.parse.urlsplit(self.path)
        path = split.path
        query = {k: v[0] for k, v in urllib.parse.parse_qs(split.query, keep_blank_values=True).items()}
        body = self.read_body()
        headers = {k.lower(): v for k, v in self.headers.items()}

        if path.startswith("/__control/"):
            try:
                parsed = json.loads(body.decode("utf-8")) if body else {}
            except ValueError:
                parsed = {}
            # Asking soketi must not hold the lock: its auth requests come back here.
            if path.startswith("/__control/channels/"):
                status, payload = control(service, self.command, path, {})
                return self.reply(status, payload)
            with service.lock:
                status, payload = control(service, self.command, path, parsed or {})
            return self.reply(status, payload)

        if self.command == "GET" and path.startswith("/uploads/"):
            with service.lock:
                item = service.state["uploads"].get(urllib.parse.unquote(path[len("/uploads/"):]))
            if item is None:
                return self.reply(404, {"message": TEXT_NOT_FOUND})
            return self.reply(200, None, item["mime"], base64.b64decode(item["data"]))

        with service.lock:
            record = {"method": self.command, "path": path, "raw_path": split.path,
                      "query": split.query, "at": now_iso(),
                      "headers": {k: headers[k] for k in ("accept", "authorization", "content-type")
                                  if k in headers}}
            try:
                record["body"] = json.loads(body.decode("utf-8")) if body and "json" in headers.get(
                    "content-type", "") else (body.decode("utf-8", "replace")[:2000] if body else None)
            except ValueError:
                record["body"] = body.decode("utf-8", "replace")[:2000]
            service.requests.append(record)
            rule = self.matching_rule(path)
        if rule is not None:
            if rule["delay_ms"]:
                time.sleep(rule["delay_ms"] / 1000.0)
            if rule["drop"]:
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if not rule["then_continue"]:
                record["status"] = rule["status"]
                return self.reply(rule["status"], rule["body"])

        with service.lock:
            status, payload = self.dispatch(path, query, headers, body)
            record["status"] = status
        if status == 204:
            payload = None
        return self.reply(status, payload)

    def matching_rule(self, path):
        for rule in self.service.fail_rules:
            if rule["method"] and rule["method"] != self.command:
                continue
            if rule["path"] and rule["path"] not in path:
                continue
            rule["count"] -= 1
            if rule["count"] <= 0:
                self.service.fail_rules.remove(rule)
            return rule
        return None

    def dispatch(self, path, query, headers, body):
        service = self.service
        req = Request(service, self.command, path, query, headers, body)
        try:
            if path == "/broadcasting/auth" and self.command == "POST":
                return broadcasting_auth(req)
            if not path.startswith(API_PREFIX + "/"):
                raise ApiError(404, TEXT_NOT_FOUND)
            sub = path[len(API_PREFIX):]
            allowed = False
            for method, pattern, fn in ROUTES:
                match = pattern.match(sub)
                if not match:
                    continue
                allowed = True
                if method != self.command:
                    continue
                req.params = tuple(urllib.parse.unquote(p) for p in match.groups())
                return fn(req)
            if allowed:
                raise ApiError(405, "不支持的请求方法")
            raise ApiError(404, TEXT_NOT_FOUND)
        except ApiError as failure:
            return failure.status, failure.body()
        except Exception as failure:  # a fault here must not look like success
            import traceback
            traceback.print_exc()
            return 500, {"message": "Server Error"}


def project_version():
    """The program's own version, so the update check finds nothing newer by default."""
    try:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                               "CMakeLists.txt"), encoding="utf-8") as f:
            match = re.search(r"project\(\w+ VERSION ([\d.]+)", f.read())
        return match.group(1) if match else "1.0.0"
    except OSError:
        return "1.0.0"


def loopback_only(host):
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return host == "localhost"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", help="written with the port once it listens")
    parser.add_argument("--state", help="state file: loaded at start when present, saved at exit")
    parser.add_argument("--pusher-url", help="soketi's HTTP address, e.g. http://127.0.0.1:6001")
    parser.add_argument("--pusher-app-id", default="qorvel-local")
    parser.add_argument("--pusher-key", default="qorvel")
    parser.add_argument("--pusher-secret", default="qorvel-local-secret")
    parser.add_argument("--livekit-url", help="the LiveKit server's address (default: a closed loopback port)")
    parser.add_argument("--livekit-key", default="devkey")
    parser.add_argument("--livekit-secret", default="qorvel-local-livekit-secret-0123456789")
    parser.add_argument("--web-url", help="base of invite links (default: this server)")
    parser.add_argument("--latest-version", default=project_version())
    parser.add_argument("--max-seconds", type=float, default=0, help="exit after this long (0: never)")
    options = parser.parse_args(argv)
    if not loopback_only(options.host):
        parser.error("the local backend binds loopback addresses only")
    if not options.livekit_url:
        import socket
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        options.livekit_url = "ws://127.0.0.1:%d" % probe.getsockname()[1]
        probe.close()

    service = Service(options)
    Handler.service = service
    ThreadingHTTPServer.daemon_threads = True
    httpd = ThreadingHTTPServer((options.host, options.port), Handler)
    port = httpd.server_address[1]
    service.base_url = "http://127.0.0.1:%d" % port
    if options.port_file:
        tmp = options.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, options.port_file)
    sys.stderr.write("local backend on %s (realtime %s, livekit %s)\n" % (
        service.base_url, options.pusher_url or "off", options.livekit_url))

    def stop(*_):
        service.save()
        threading.Thread(target=httpd.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if options.max_seconds > 0:
        timer = threading.Timer(options.max_seconds, stop)
        timer.daemon = True
        timer.start()
    httpd.serve_forever(poll_interval=0.2)
    httpd.server_close()


if __name__ == "__main__":
    main()
