/* Fingers, pen and mouse on the picture, told apart as a phone's own album does:
   a tap, a double tap, a drag with one finger (a swipe, or a pan while zoomed in)
   and a pinch with two. Built on pointer events, which every browser sends for a
   finger as for a mouse; the picture's frame takes them all (touch-action: none),
   so the page itself neither scrolls nor zooms under them. */
var AlbumTouch = (function () {
  'use strict';

  var TAP_MOVE = 10; // px a finger may wander in a tap
  var TAP_TIME = 500; // ms a tap may last
  var DOUBLE_TIME = 350; // ms between a finger's taps of a double tap
  var DOUBLE_DISTANCE = 40; // px between them

  function now() {
    return Date.now();
  }

  // `on` holds what to call: tap(x, y), doubleTap(x, y), dragStart(), drag(dx, dy),
  // dragEnd(dx, dy, velocityX, velocityY), pinchStart(), pinch(ratio, x, y),
  // pinchEnd(). Points are in the element's own coordinates. `ignore(target)`
  // names targets that keep their own pointer (the buttons over the picture).
  function watch(element, on, ignore) {
    var pointers = {};
    var count = 0;
    var gesture = null; // null, 'press', 'drag', 'pinch' or 'done'
    var start = null; // where the press began: x, y, time
    var last = null; // the latest move: x, y, time, and the one before
    var pinchFrom = 0;
    var lastTap = null; // x, y, time of a tap that may become a double tap
    var tapTimer = null;
    var lastPointer = 'mouse';

    function local(event) {
      var box = element.getBoundingClientRect();
      return { x: event.clientX - box.left, y: event.clientY - box.top };
    }

    function twoPoints() {
      var list = [];
      for (var id in pointers) if (Object.prototype.hasOwnProperty.call(pointers, id)) list.push(pointers[id]);
      return list.length >= 2 ? list : null;
    }

    function spread(points) {
      var dx = points[0].x - points[1].x;
      var dy = points[0].y - points[1].y;
      return Math.sqrt(dx * dx + dy * dy);
    }

    function endGesture() {
      if (gesture === 'drag') {
        var span = Math.max(1, last.time - last.before.time);
        on.dragEnd(last.x - start.x, last.y - start.y, (last.x - last.before.x) / span, (last.y - last.before.y) / span);
      } else if (gesture === 'pinch') {
        on.pinchEnd();
      }
      gesture = count > 0 ? 'done' : null;
    }

    // A mouse's double click is the browser's own, timed as the system has it.
    function tapped(point, event) {
      if (event.pointerType === 'mouse') {
        on.tap(point.x, point.y);
        return;
      }
      var time = now();
      if (lastTap && time - lastTap.time < DOUBLE_TIME &&
          Math.abs(point.x - lastTap.x) < DOUBLE_DISTANCE && Math.abs(point.y - lastTap.y) < DOUBLE_DISTANCE) {
        clearTimeout(tapTimer);
        lastTap = null;
        on.doubleTap(point.x, point.y);
        return;
      }
      lastTap = { x: point.x, y: point.y, time: time };
      clearTimeout(tapTimer);
      tapTimer = setTimeout(function () {
        lastTap = null;
        on.tap(point.x, point.y);
      }, DOUBLE_TIME);
    }

    element.addEventListener('pointerdown', function (event) {
      lastPointer = event.pointerType;
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      if (ignore(event.target)) return;
      var point = local(event);
      if (!Object.prototype.hasOwnProperty.call(pointers, event.pointerId)) count++;
      pointers[event.pointerId] = point;
      if (element.setPointerCapture) {
        try {
          element.setPointerCapture(event.pointerId);
        } catch (e) {
          // A pointer the browser already let go of: its up comes all the same.
        }
      }
      if (count === 1 && gesture === null) {
        gesture = 'press';
        start = { x: point.x, y: point.y, time: now() };
        last = { x: point.x, y: point.y, time: start.time, before: start };
      } else if (count === 2 && (gesture === 'press' || gesture === 'drag')) {
        if (gesture === 'drag') endGesture();
        gesture = 'pinch';
        pinchFrom = spread(twoPoints());
        on.pinchStart();
      }
      // A mouse would start selecting or dragging the image. A finger needs
      // nothing more (touch-action: none), and Firefox sends no second finger's
      // pointerdown after the first one's was cancelled.
      if (event.pointerType === 'mouse') event.preventDefault();
    });

    element.addEventListener('pointermove', function (event) {
      if (!Object.prototype.hasOwnProperty.call(pointers, event.pointerId)) return;
      var point = local(event);
      pointers[event.pointerId] = point;
      if (gesture === 'press') {
        var far = event.pointerType === 'mouse' ? 4 : TAP_MOVE;
        if (Math.abs(point.x - start.x) > far || Math.abs(point.y - start.y) > far) {
          gesture = 'drag';
          on.dragStart();
        }
      }
      if (gesture === 'drag') {
        last = { x: point.x, y: point.y, time: now(), before: last };
        on.drag(point.x - start.x, point.y - start.y);
      } else if (gesture === 'pinch') {
        var points = twoPoints();
        if (points && pinchFrom > 0) {
          on.pinch(spread(points) / pinchFrom, (points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2);
        }
      }
    });

    function release(event, cancelled) {
      if (!Object.prototype.hasOwnProperty.call(pointers, event.pointerId)) return;
      var point = pointers[event.pointerId];
      delete pointers[event.pointerId];
      count--;
      if (gesture === 'press' && count === 0) {
        gesture = null;
        if (!cancelled && now() - start.time < TAP_TIME) tapped(point, event);
      } else if (gesture === 'drag' || gesture === 'pinch') {
        endGesture();
      } else if (count === 0) {
        gesture = null;
      }
    }

    element.addEventListener('pointerup', function (event) {
      release(event, false);
    });
    element.addEventListener('pointercancel', function (event) {
      release(event, true);
    });
    element.addEventListener('dblclick', function (event) {
      // A finger's double tap, which some browsers also send as a double
      // click, has been seen above already.
      if (lastPointer !== 'mouse' || ignore(event.target)) return;
      var point = local(event);
      on.doubleTap(point.x, point.y);
    });
    // A browser that turns a long press into a menu would take the finger away.
    element.addEventListener('contextmenu', function (event) {
      if (count > 0) event.preventDefault();
    });
  }

  return { watch: watch };
})();
