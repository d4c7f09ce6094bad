'use strict';
// Mints a LiveKit access token (HS256) for the tests.
// Usage: node token.js KEY ROOM IDENTITY [NAME] [TTL_SECONDS]   (secret: LIVEKIT_TEST_API_SECRET)
//        node token.js --admin KEY ROOM [TTL_SECONDS]             (room admin, create and list)
const jose = require('jose');

async function mint({ key, secret, identity, name, room, ttl = 600, video, metadata }) {
  const claims = { video };
  if (name) claims.name = name;
  if (metadata) claims.metadata = metadata;
  const jwt = new jose.SignJWT(claims)
    .setProtectedHeader({ alg: 'HS256', typ: 'JWT' })
    .setIssuer(key)
    .setNotBefore(Math.floor(Date.now() / 1000) - 1)
    .setExpirationTime(Math.floor(Date.now() / 1000) + ttl);
  if (identity) jwt.setSubject(identity).setJti(identity);
  return jwt.sign(new TextEncoder().encode(secret));
}

function joinToken(key, secret, room, identity, name, ttl) {
  return mint({
    key, secret, identity, name, room, ttl,
    video: { room, roomJoin: true, canPublish: true, canSubscribe: true, canPublishData: true },
  });
}

function adminToken(key, secret, room, ttl) {
  return mint({
    key, secret, ttl,
    video: { room, roomAdmin: true, roomCreate: true, roomList: true },
  });
}

module.exports = { mint, joinToken, adminToken };

if (require.main === module) {
  const secret = process.env.LIVEKIT_TEST_API_SECRET;
  const args = process.argv.slice(2);
  if (!secret || args.length < 3) {
    console.error('usage: token.js KEY ROOM IDENTITY [NAME] [TTL] | token.js --admin KEY ROOM [TTL]; secret in LIVEKIT_TEST_API_SECRET');
    process.exit(2);
  }
  const p = args[0] === '--admin'
    ? adminToken(args[1], secret, args[2], Number(args[3] || 600))
    : joinToken(args[0], secret, args[1], args[2], args[3], Number(args[4] || 600));
  p.then((t) => console.log(t));
}
