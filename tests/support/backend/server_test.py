"""Checks of the local backend's own conventions that the end-to-end suite does not reach:
channel authorisation, voice tokens, the field-error shape, paging and the control rules."""

import base64
import hashlib
import hmac
import json
import os
import sys
import threading
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server  # noqa: E402


class BackendTest(unittest.TestCase):
    def setUp(self):
        options = server.main.__globals__["argparse"].Namespace(
            host="127.0.0.1", port=0, port_file=None, state=None, pusher_url=None,
            pusher_app_id="app", pusher_key="key", pusher_secret="secret",
            livekit_url="ws://127.0.0.1:7880", livekit_key="lkkey", livekit_secret="lksecret",
            web_url=None, latest_version="0.1.0", max_seconds=0)
        self.service = server.Service(options)
        handler = type("H", (server.Handler,), {"service": self.service})
        self.httpd = server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.service.base_url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def tearDown(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def call(self, method, path, body=None, token=None, form=None):
        headers = {"Accept": "application/json"}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        if form is not None:
            data = form.encode()
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        if token:
            headers["Authorization"] = "Bearer " + token
        request = urllib.request.Request(self.service.base_url + path, data=data, method=method,
                                         headers=headers)
        try:
            with urllib.request.urlopen(request, timeout=5) as reply:
                raw = reply.read()
                return reply.status, json.loads(raw) if raw else None
        except urllib.error.HTTPError as failure:
            raw = failure.read()
            return failure.code, json.loads(raw) if raw else None

    def login(self, nickname):
        status, body = self.call("POST", "/api/v1/auth/login",
                                 {"nickname": nickname, "password": server.SEED_PASSWORD})
        self.assertEqual(status, 200, body)
        return body["data"]["token"]

    def test_channel_authorisation_signs_for_members_only(self):
        general = "private-channels.1"  # 综合 of 夜猫子小队
        form = "socket_id=123.456&channel_name=" + general
        status, body = self.call("POST", "/broadcasting/auth", token=self.login("alice"), form=form)
        self.assertEqual(status, 200)
        expected = hmac.new(b"secret", b"123.456:" + general.encode(), hashlib.sha256).hexdigest()
        self.assertEqual(body["auth"], "key:" + expected)
        for nickname, channel in (("dave", general), ("alice", "private-users.2"),
                                  ("alice", "private-channels.999"), ("alice", "presence-x")):
            status, _ = self.call("POST", "/broadcasting/auth", token=self.login(nickname),
                                  form="socket_id=1.2&channel_name=" + channel)
            self.assertEqual(status, 403, (nickname, channel))
        status, _ = self.call("POST", "/broadcasting/auth", form=form)
        self.assertEqual(status, 401)

    def test_voice_token_is_a_signed_room_grant(self):
        token = self.login("carol")
        status, body = self.call("POST", "/api/v1/channels/3/voice-token", {}, token)  # 语音大厅
        self.assertEqual(status, 200, body)
        self.assertEqual(body["data"]["url"], "ws://127.0.0.1:7880")
        header, claims, signature = body["data"]["token"].split(".")
        pad = lambda s: s + "=" * (-len(s) % 4)  # noqa: E731
        self.assertEqual(json.loads(base64.urlsafe_b64decode(pad(header))), {"alg": "HS256", "typ": "JWT"})
        grant = json.loads(base64.urlsafe_b64decode(pad(claims)))
        self.assertEqual(grant["iss"], "lkkey")
        self.assertEqual(grant["sub"], "3")
        self.assertEqual(grant["name"], "carol")
        self.assertEqual(grant["video"], {"roomJoin": True, "room": "voice-3", "canPublish": True,
                                          "canSubscribe": True, "canPublishData": True})
        self.assertLess(grant["nbf"], grant["exp"])
        expected = hmac.new(b"lksecret", (header + "." + claims).encode(), hashlib.sha256).digest()
        self.assertEqual(base64.urlsafe_b64decode(pad(signature)), expected)
        # The password channel and the locked one, for a plain member.
        self.assertEqual(self.call("POST", "/api/v1/channels/4/voice-token", {}, token)[0], 403)
        self.assertEqual(self.call("POST", "/api/v1/channels/4/voice-token", {"password": "1234"}, token)[0], 200)
        self.assertEqual(self.call("POST", "/api/v1/channels/5/voice-token", {}, token)[0], 423)

    def test_validation_failures_carry_rule_keys_and_the_count_of_the_rest(self):
        status, body = self.call("POST", "/api/v1/auth/register",
                                 {"nickname": "alice", "password": "short", "password_confirmation": "x"})
        self.assertEqual(status, 422)
        self.assertEqual(body, {"message": "validation.unique (and 1 more error)",
                                "errors": {"nickname": ["validation.unique"],
                                           "password": ["validation.min.string"]}})
        status, body = self.call("POST", "/api/v1/auth/login", {"nickname": "mallory",
                                                                "password": server.SEED_PASSWORD})
        self.assertEqual((status, body), (403, {"message": "您已被封禁"}))

    def test_pages_are_newest_first_and_a_repeated_client_id_stores_one_message(self):
        token = self.login("alice")
        status, first = self.call("GET", "/api/v1/channels/1/messages?limit=50", token=token)
        self.assertEqual(len(first["data"]), 50)
        self.assertGreater(first["data"][0]["id"], first["data"][-1]["id"])
        self.assertRegex(first["data"][0]["created_at"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$")
        cursor = urllib.request.quote(first["next_cursor"], safe="")
        _, older = self.call("GET", "/api/v1/channels/1/messages?limit=50&cursor=" + cursor, token=token)
        self.assertEqual(len(older["data"]), 10)
        self.assertIsNone(older["next_cursor"])
        post = {"client_id": "c-1", "body": "hi"}
        s1, m1 = self.call("POST", "/api/v1/channels/1/messages", post, token)
        s2, m2 = self.call("POST", "/api/v1/channels/1/messages", post, token)
        self.assertEqual((s1, s2), (201, 200))
        self.assertEqual(m1["data"]["id"], m2["data"]["id"])
        self.assertEqual(m1["data"]["client_id"], "c-1")

    def test_a_failure_rule_answers_the_next_matching_request_once(self):
        token = self.login("alice")
        self.call("POST", "/__control/fail", {"status": 503, "body": {"message": "Server Error"},
                                              "path": "/communities", "method": "GET"})
        self.assertEqual(self.call("GET", "/api/v1/me", token=token)[0], 200)
        self.assertEqual(self.call("GET", "/api/v1/communities", token=token),
                         (503, {"message": "Server Error"}))
        self.assertEqual(self.call("GET", "/api/v1/communities", token=token)[0], 200)
        _, recorded = self.call("GET", "/__control/requests")
        self.assertEqual([r["status"] for r in recorded["requests"]][-3:], [200, 503, 200])


if __name__ == "__main__":
    unittest.main()
