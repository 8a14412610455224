// Fails while the page loads, so that the tests see what an engine gathers
// from that early, and again when asked to, from its own code.
console.error('said while loading');
window.addEventListener('load', function () {
  throw new Error('thrown while loading');
});
window.failLater = function () {
  setTimeout(function () {
    throw new Error('thrown later');
  }, 0);
  console.error('said later');
};
