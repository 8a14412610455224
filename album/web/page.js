/* What both album pages share: the pictures with their zoom, swipe and slideshow,
   the overview of all pictures, the layout for phones and full screen, the
   music, the keys, the dialogs, the notice of missing files and the start
   button. The album's texts come from album.js as data and reach the page only
   through textContent.
   Plain scripts, not modules: the page opens from file://, where browsers refuse
   to load a module script. No arrow functions either: the browsers of phones
   from before 2016 (iOS 9, Android 4) do not know them. */
var AlbumPage = (function () {
  'use strict';

  var SLIDESHOW_MS = 5000;
  var CONTROLS_MS = 4000; // how long the controls stay over the picture untouched
  var MAX_ZOOM = 5;
  var SLIDE_GAP = 16; // px between two pictures side by side in a swipe

  // The page runs: the layout that waits for it may show.
  document.documentElement.classList.remove('no-script');

  var lacking = !window.ALBUM;
  var album = window.ALBUM || { name: '', fields: { pictures: [], tracks: [] }, pictures: [], tracks: [], missing: [] };
  var body = document.body;

  function byId(id) {
    return document.getElementById(id);
  }

  function clamp(value, low, high) {
    return value < low ? low : value > high ? high : value;
  }

  // What the catalogue keeps in a field nobody filled in, as album.js lists it
  // with the field's key.
  var picturePlaceholders = {};
  var unnamedTrack = null;
  for (var f = 0; f < album.fields.pictures.length; f++) {
    picturePlaceholders[album.fields.pictures[f].placeholder] = true;
  }
  for (f = 0; f < album.fields.tracks.length; f++) {
    if (album.fields.tracks[f].key === 'name') unnamedTrack = album.fields.tracks[f].placeholder;
  }

  // Whether a picture's field holds something somebody entered.
  function entered(text) {
    return !!text && !Object.prototype.hasOwnProperty.call(picturePlaceholders, text);
  }

  // A placeholder of a picture's field shows as a dash.
  function shown(text) {
    return entered(text) ? text : '—';
  }

  // What the music line says when no track plays.
  function musicAtRest() {
    if (album.tracks.length === 0) return '这本像册没有背景音乐';
    return music.started ? '音乐已停止' : '共 ' + album.tracks.length + ' 首乐曲，点“播放”开始';
  }

  function trackName(index) {
    var name = album.tracks[index].name;
    return !name || name === unnamedTrack ? '第' + (index + 1) + '首' : name;
  }

  function twoDigits(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function clock(seconds) {
    seconds = Math.floor(seconds || 0);
    return twoDigits(Math.floor(seconds / 60)) + ':' + twoDigits(seconds % 60);
  }

  // Buttons take no focus from the mouse or a finger, so that the space bar and
  // the arrows always reach the page's own keys after a click. From the
  // keyboard they take it, and Space and Enter press them.
  function keepFocus(button) {
    button.addEventListener('mousedown', function (event) {
      event.preventDefault();
    });
  }

  /* One notice for every file the album lacks. */
  var missing = [];
  function reportMissing(file) {
    if (missing.indexOf(file) >= 0) return;
    missing.push(file);
    var notice = byId('notice');
    notice.textContent = '这本像册缺少或无法显示这些文件：' + missing.join('、');
    notice.hidden = false;
  }

  /* The layout. A touch screen, or a window too narrow or too short for the
     picture with its texts beside it, gives the picture the whole screen; so
     does full screen. Then the controls lie over the picture: a tap shows them
     and they go again by themselves. */
  var phoneQuery = window.matchMedia ? window.matchMedia('(pointer: coarse), (max-width: 700px), (max-height: 500px)') : null;
  var controlsTimer = null;

  function immersive() {
    return body.classList.contains('immersive');
  }

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function updateLayout() {
    var on = !!((phoneQuery && phoneQuery.matches) || fullScreenElement());
    var changed = on !== immersive();
    body.classList.toggle('immersive', on);
    body.classList.toggle('full', !!fullScreenElement());
    if (!on) {
      body.classList.remove('controls');
      body.classList.remove('info-open');
    }
    resetView(false);
    placeCaption();
    // Full screen shows its controls at once; a page that opens on a phone
    // shows the picture alone, with its start button.
    if (changed && on && fullScreenElement()) showControls();
  }

  function controlsHaveFocus() {
    var active = document.activeElement;
    var bar = byId('bar') || byId('side');
    return !!(active && bar && bar.contains(active) && active !== body);
  }

  function showControls() {
    if (!immersive()) return;
    body.classList.add('controls');
    placeCaption();
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(hideControls, CONTROLS_MS);
  }

  function hideControls() {
    clearTimeout(controlsTimer);
    // A keyboard user working the controls keeps them.
    if (controlsHaveFocus()) {
      controlsTimer = setTimeout(hideControls, CONTROLS_MS);
      return;
    }
    body.classList.remove('controls');
    placeCaption();
  }

  // The caption band sits right above the controls while they show.
  function placeCaption() {
    var caption = byId('caption');
    var bar = byId('bar') || byId('side');
    // Only controls across the whole foot of the screen lift it; a panel at the
    // side leaves it where it is.
    var lift = immersive() && body.classList.contains('controls') && bar && bar.offsetWidth >= window.innerWidth - 1
      ? bar.offsetHeight
      : 0;
    caption.style.bottom = lift ? lift + 'px' : '';
  }

  /* Dialogs: each takes the focus, keeps it inside, and gives it back to the
     button that opened it when it closes. The rest of the page is inert
     meanwhile. */
  var dialogs = [];

  function focusables(element) {
    var list = element.querySelectorAll('button, select, input, [tabindex="0"]');
    var shownOnes = [];
    for (var i = 0; i < list.length; i++) {
      if (!list[i].disabled && list[i].getClientRects().length > 0) shownOnes.push(list[i]);
    }
    return shownOnes;
  }

  function setBackgroundInert(panel, on) {
    var children = body.children;
    for (var i = 0; i < children.length; i++) {
      var child = children[i];
      if (child === panel || child.tagName === 'SCRIPT' || child.id === 'notice' || child.tagName === 'AUDIO') continue;
      if (on) child.setAttribute('inert', '');
      else child.removeAttribute('inert');
    }
  }

  function openDialog(panel, opener, first) {
    if (dialogs.length && dialogs[dialogs.length - 1].panel === panel) return;
    panel.hidden = false;
    setBackgroundInert(panel, true);
    dialogs.push({ panel: panel, opener: opener });
    var target = first || focusables(panel)[0];
    if (target) target.focus();
  }

  function closeDialog() {
    var dialog = dialogs.pop();
    if (!dialog) return;
    dialog.panel.hidden = true;
    setBackgroundInert(dialog.panel, false);
    if (dialog.opener && dialog.opener.getClientRects().length > 0) dialog.opener.focus();
  }

  function openDialogPanel() {
    return dialogs.length ? dialogs[dialogs.length - 1].panel : null;
  }

  // Tab and Shift+Tab go round the open dialog.
  function keepTabInside(event) {
    var panel = openDialogPanel();
    if (!panel || event.key !== 'Tab') return false;
    var list = focusables(panel);
    if (list.length === 0) {
      event.preventDefault();
      return true;
    }
    var at = list.indexOf(document.activeElement);
    var next = event.shiftKey ? (at <= 0 ? list.length - 1 : at - 1) : at < 0 || at === list.length - 1 ? 0 : at + 1;
    list[next].focus();
    event.preventDefault();
    return true;
  }

  /* A row of buttons that is one stop of the Tab key: the arrows move along
     it, Home and End to its ends, and Space or Enter press the button. */
  function roving(container, columnsOf) {
    container.addEventListener('keydown', function (event) {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      var items = container.children;
      var at = Array.prototype.indexOf.call(items, document.activeElement);
      if (at < 0) return;
      var columns = columnsOf ? columnsOf() : 0;
      var to = -1;
      if (event.key === 'ArrowLeft' || event.key === 'Left') to = at - 1;
      else if (event.key === 'ArrowRight' || event.key === 'Right') to = at + 1;
      else if (columns && (event.key === 'ArrowUp' || event.key === 'Up')) to = at - columns;
      else if (columns && (event.key === 'ArrowDown' || event.key === 'Down')) to = at + columns;
      else if (event.key === 'Home') to = 0;
      else if (event.key === 'End') to = items.length - 1;
      else return;
      event.preventDefault();
      event.stopPropagation();
      to = clamp(to, 0, items.length - 1);
      setRovingStop(container, to);
      items[to].focus();
    });
  }

  function setRovingStop(container, index) {
    var items = container.children;
    for (var i = 0; i < items.length; i++) {
      var stop = i === index ? '0' : '-1';
      if (items[i].getAttribute('tabindex') !== stop) items[i].setAttribute('tabindex', stop);
    }
  }

  /* The pictures. Each is shown from its copy sized for screens when the album
     has one, and from the original when zoomed in past what the copy holds. */
  var pictures = {
    count: album.pictures.length,
    current: -1,
    running: false,
    timer: null,
    listeners: [], // told of every picture shown
    slideshowListeners: [] // told when the slideshow starts or stops
  };
  var screenFailed = {}; // pictures whose screen copy would not load

  function picturePath(index) {
    return 'Data/' + album.pictures[index].photo;
  }

  function screenPath(index) {
    var picture = album.pictures[index];
    return picture.screen && !screenFailed[index] ? picture.screen : picturePath(index);
  }

  // The picture's size as drawn in its frame, unzoomed.
  function fittedSize(index) {
    var frame = byId('frame');
    var picture = album.pictures[index];
    var width = picture.width || picture.screenWidth;
    var height = picture.height || picture.screenHeight;
    if (!width || !height) return { width: frame.clientWidth, height: frame.clientHeight };
    var k = Math.min(frame.clientWidth / width, frame.clientHeight / height);
    return { width: width * k, height: height * k };
  }

  // The file that shows picture `index` sharply at `scale`.
  function sourceFor(index, scale) {
    var picture = album.pictures[index];
    var screen = screenPath(index);
    if (screen === picturePath(index)) return screen;
    var needed = fittedSize(index).width * scale * (window.devicePixelRatio || 1);
    return needed > picture.screenWidth * 1.1 && picture.width > picture.screenWidth ? picturePath(index) : screen;
  }

  function wrap(index) {
    var count = pictures.count;
    return ((index % count) + count) % count;
  }

  function schedule() {
    clearTimeout(pictures.timer);
    pictures.timer = pictures.running
      ? setTimeout(function () { showPicture(pictures.current + 1); }, SLIDESHOW_MS)
      : null;
  }

  // The neighbours lie beside the picture for a swipe; they are fetched once the
  // picture itself has loaded.
  function showNeighbours() {
    var sides = [
      [byId('photo-before'), pictures.current - 1],
      [byId('photo-after'), pictures.current + 1]
    ];
    for (var i = 0; i < sides.length; i++) {
      var image = sides[i][0];
      if (pictures.count < 2) {
        image.removeAttribute('src');
        continue;
      }
      var source = screenPath(wrap(sides[i][1]));
      if (image.getAttribute('src') !== source) image.setAttribute('src', source);
    }
  }

  function pictureFromLink() {
    var match = /^#(\d+)$/.exec(window.location.hash);
    var n = match ? Number(match[1]) : 0;
    return n >= 1 && n <= pictures.count ? n - 1 : -1;
  }

  // The address names the picture shown, so that a reload or a link comes back to it.
  function linkTo(index) {
    var hash = '#' + (index + 1);
    if (window.location.hash === hash) return;
    try {
      window.history.replaceState(null, '', hash);
    } catch (e) {
      window.location.replace(hash);
    }
  }

  function showPicture(index) {
    var count = pictures.count;
    if (count === 0) return;
    index = wrap(index);
    // Moving on from the first picture is starting too: the start button goes.
    if (pictures.current >= 0 && index !== pictures.current) hideStart();
    pictures.current = index;
    var picture = album.pictures[index];
    var photo = byId('photo');
    byId('photo-missing').hidden = true;
    photo.hidden = false;
    resetView(false);
    photo.setAttribute('data-number', String(index + 1));
    photo.setAttribute('src', sourceFor(index, 1));
    photo.alt = shown(picture.title);
    byId('position').textContent = index + 1 + ' / ' + count;
    byId('title').textContent = shown(picture.title);
    byId('caption-title').textContent = shown(picture.title);
    var more = [];
    if (entered(picture.date)) more.push(picture.date);
    if (entered(picture.place)) more.push(picture.place);
    more.push(index + 1 + ' / ' + count);
    byId('caption-more').textContent = more.join('　');
    linkTo(index);
    for (var i = 0; i < pictures.listeners.length; i++) pictures.listeners[i](index, picture);
    if (photo.complete && photo.naturalWidth > 0) showNeighbours();
    schedule();
  }

  function setSlideshow(running) {
    pictures.running = running && pictures.count > 0;
    if (pictures.running) {
      hideStart();
      hideControls();
    }
    schedule();
    for (var i = 0; i < pictures.slideshowListeners.length; i++) {
      pictures.slideshowListeners[i](pictures.running);
    }
  }

  function photoLoaded() {
    var photo = byId('photo');
    if (photo.getAttribute('data-number') === String(pictures.current + 1)) showNeighbours();
  }

  function photoFailed() {
    var index = pictures.current;
    var photo = byId('photo');
    if (index < 0 || photo.getAttribute('data-number') !== String(index + 1)) return;
    var source = photo.getAttribute('src');
    // A screen copy that fails gives way to the original.
    if (source !== picturePath(index)) {
      screenFailed[index] = true;
      photo.setAttribute('src', picturePath(index));
      return;
    }
    photo.hidden = true;
    var line = byId('photo-missing');
    line.textContent = '第 ' + (index + 1) + ' 张图片缺失或已损坏，无法显示';
    line.hidden = false;
    reportMissing(picturePath(index));
    showNeighbours();
  }

  /* Zoom and pan: the picture is scaled about a point and moved, never so far
     that an edge comes away from the frame's. */
  var view = { scale: 1, x: 0, y: 0 };
  var gestureStart = null;

  function frameSize() {
    var frame = byId('frame');
    return { width: frame.clientWidth, height: frame.clientHeight };
  }

  function keepInside() {
    var frame = frameSize();
    var fit = pictures.current >= 0 ? fittedSize(pictures.current) : frame;
    var spareX = Math.max(0, (fit.width * view.scale - frame.width) / 2);
    var spareY = Math.max(0, (fit.height * view.scale - frame.height) / 2);
    view.x = clamp(view.x, -spareX, spareX);
    view.y = clamp(view.y, -spareY, spareY);
  }

  function zoomed() {
    return view.scale > 1.01;
  }

  function applyView(animated) {
    var photo = byId('photo');
    photo.classList.toggle('settling', !!animated);
    photo.style.transform = zoomed() || view.x || view.y
      ? 'translate(' + view.x + 'px, ' + view.y + 'px) scale(' + view.scale + ')'
      : '';
    body.classList.toggle('zoomed', zoomed());
    if (zoomed() && pictures.current >= 0 && byId('photo-missing').hidden) {
      var sharp = sourceFor(pictures.current, view.scale);
      if (photo.getAttribute('src') !== sharp && sharp === picturePath(pictures.current)) photo.setAttribute('src', sharp);
    }
  }

  function zoomAt(scale, x, y) {
    scale = clamp(scale, 1, MAX_ZOOM);
    var frame = frameSize();
    var u = x - frame.width / 2;
    var v = y - frame.height / 2;
    view.x = u - ((u - view.x) * scale) / view.scale;
    view.y = v - ((v - view.y) * scale) / view.scale;
    view.scale = scale;
    keepInside();
  }

  function resetView(animated) {
    if (!zoomed() && !view.x && !view.y) return;
    view = { scale: 1, x: 0, y: 0 };
    applyView(animated);
  }

  /* The swipe: the picture follows the finger with its neighbours beside it,
     and settles on the next one, or back, with a short slide. */
  function moveSlides(dx, animated) {
    var slides = byId('slides');
    slides.classList.toggle('settling', !!animated);
    slides.style.transform = dx ? 'translateX(' + dx + 'px)' : '';
  }

  function reducedMotion() {
    return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  function settleSwipe(step) {
    var slides = byId('slides');
    var width = frameSize().width + SLIDE_GAP;
    var finished = false;
    function finish() {
      if (finished) return;
      finished = true;
      slides.removeEventListener('transitionend', finish);
      moveSlides(0, false);
      if (step) showPicture(pictures.current + step);
    }
    if (reducedMotion()) {
      finish();
      return;
    }
    slides.addEventListener('transitionend', finish);
    moveSlides(-step * width, true);
    // A transition that does not run (the same place, or a hidden page) ends here.
    setTimeout(finish, 400);
  }

  function setUpGestures() {
    var frame = byId('frame');
    window.AlbumTouch.watch(frame, {
      tap: function () {
        if (!immersive()) return;
        if (body.classList.contains('info-open')) setInfoOpen(false);
        else if (body.classList.contains('controls')) hideControls();
        else showControls();
      },
      doubleTap: function (x, y) {
        if (pictures.current < 0 || !byId('photo-missing').hidden) return;
        if (zoomed()) resetView(true);
        else {
          zoomAt(2.5, x, y);
          applyView(true);
        }
      },
      dragStart: function () {
        gestureStart = { x: view.x, y: view.y, zoomed: zoomed() };
        if (!gestureStart.zoomed) setSlideshow(false);
      },
      drag: function (dx, dy) {
        if (gestureStart.zoomed) {
          view.x = gestureStart.x + dx;
          view.y = gestureStart.y + dy;
          keepInside();
          applyView(false);
        } else {
          moveSlides(pictures.count > 1 ? dx : dx / 4, false);
        }
      },
      dragEnd: function (dx, dy, speedX) {
        if (gestureStart.zoomed) return;
        var width = frameSize().width;
        var across = Math.abs(dx) > Math.abs(dy);
        var far = Math.abs(dx) > width * 0.2 || (Math.abs(speedX) > 0.4 && Math.abs(dx) > 30);
        settleSwipe(pictures.count > 1 && across && far ? (dx < 0 ? 1 : -1) : 0);
      },
      pinchStart: function () {
        moveSlides(0, false);
        gestureStart = { scale: view.scale, x: view.x, y: view.y, point: null };
        setSlideshow(false);
      },
      pinch: function (ratio, x, y) {
        if (!gestureStart.point) gestureStart.point = { x: x, y: y };
        view = { scale: gestureStart.scale, x: gestureStart.x, y: gestureStart.y };
        zoomAt(gestureStart.scale * ratio, gestureStart.point.x, gestureStart.point.y);
        view.x += x - gestureStart.point.x;
        view.y += y - gestureStart.point.y;
        keepInside();
        applyView(false);
      },
      pinchEnd: function () {
        if (view.scale < 1.05) resetView(true);
      }
    }, function (target) {
      return !!(target && target.closest && target.closest('button, #caption'));
    });
    // A wheel with Ctrl, or a touchpad's pinch, zooms where the pointer is.
    frame.addEventListener('wheel', function (event) {
      if (!event.ctrlKey || pictures.current < 0) return;
      event.preventDefault();
      var box = frame.getBoundingClientRect();
      zoomAt(view.scale * Math.exp(-event.deltaY / 300), event.clientX - box.left, event.clientY - box.top);
      applyView(false);
    }, { passive: false });
  }

  /* The texts of the picture in a sheet over it, on phones. */
  function setInfoOpen(open) {
    if (!immersive()) return;
    body.classList.toggle('info-open', open);
    if (open) {
      hideControls();
      var close = byId('info-close');
      if (close) close.focus();
    }
  }

  /* The overview: every picture as a tile, to jump to any one. */
  var grid = { built: false };

  function tileSource(index) {
    var picture = album.pictures[index];
    return picture.tile || (picture.thumb ? 'Data/' + picture.thumb : null);
  }

  function tileFailed(event) {
    var image = event.target;
    var button = image.parentNode;
    var index = Number(button.getAttribute('data-number')) - 1;
    var picture = album.pictures[index];
    var source = image.getAttribute('src');
    // A tile that fails gives way to the small thumbnail, if the album has one.
    if (picture.thumb && source !== 'Data/' + picture.thumb) {
      image.setAttribute('src', 'Data/' + picture.thumb);
      return;
    }
    button.removeChild(image);
    button.appendChild(document.createTextNode(button.getAttribute('data-number')));
    reportMissing(source);
  }

  // A button for picture `index` holding its tile, loaded as it comes into sight.
  function makeTile(index, className) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = className;
    button.setAttribute('data-number', String(index + 1));
    button.setAttribute('tabindex', '-1');
    var title = shown(album.pictures[index].title);
    button.title = title;
    button.setAttribute('aria-label', '第 ' + (index + 1) + ' 张：' + title);
    var source = tileSource(index);
    if (source) {
      var image = document.createElement('img');
      image.alt = '';
      image.setAttribute('loading', 'lazy');
      image.addEventListener('error', tileFailed);
      image.setAttribute('src', source);
      button.appendChild(image);
    } else {
      button.appendChild(document.createTextNode(String(index + 1)));
    }
    keepFocus(button);
    return button;
  }

  function gridColumns() {
    var tiles = byId('grid').children;
    if (tiles.length < 2) return 1;
    var top = tiles[0].offsetTop;
    for (var i = 1; i < tiles.length; i++) if (tiles[i].offsetTop !== top) return i;
    return tiles.length;
  }

  function buildGrid() {
    if (grid.built) return;
    grid.built = true;
    var box = byId('grid');
    var fragment = document.createDocumentFragment();
    for (var i = 0; i < pictures.count; i++) fragment.appendChild(makeTile(i, 'tile'));
    box.appendChild(fragment);
    box.addEventListener('click', function (event) {
      var target = event.target;
      while (target && target !== box && !target.getAttribute('data-number')) target = target.parentNode;
      if (!target || target === box) return;
      closeDialog();
      showPicture(Number(target.getAttribute('data-number')) - 1);
    });
    roving(box, gridColumns);
  }

  function openOverview() {
    if (pictures.count === 0) return;
    buildGrid();
    var tiles = byId('grid').children;
    for (var i = 0; i < tiles.length; i++) tiles[i].classList.toggle('current', i === pictures.current);
    setRovingStop(byId('grid'), pictures.current);
    openDialog(byId('overview'), byId('overview-open'), tiles[pictures.current]);
    tiles[pictures.current].scrollIntoView({ block: 'center' });
  }

  /* The keys: the viewers' key map, as the table in viewer/core/viewerkeys.h
     has it: each key's action. ('Left', 'Right', 'Spacebar' and 'Esc' are
     older browsers' names of the same keys.) */
  var KEY_ACTIONS = {
    ArrowLeft: 'previous', Left: 'previous', PageUp: 'previous', Backspace: 'previous',
    ArrowRight: 'next', Right: 'next', PageDown: 'next',
    Home: 'first',
    End: 'last',
    ' ': 'slideshow', Spacebar: 'slideshow',
    F11: 'fullscreen',
    Escape: 'leave', Esc: 'leave'
  };

  var pictureActions = {
    previous: function () { showPicture(pictures.current - 1); },
    next: function () { showPicture(pictures.current + 1); },
    first: function () { showPicture(0); },
    last: function () { showPicture(pictures.count - 1); },
    slideshow: function () { setSlideshow(!pictures.running); },
    fullscreen: function () { toggleFullScreen(); },
    // Escape leaves the innermost thing open: the description, the zoom, full screen.
    leave: function () {
      if (body.classList.contains('info-open')) setInfoOpen(false);
      else if (zoomed()) resetView(true);
      else if (fullScreenElement()) toggleFullScreen();
      else return false;
      return true;
    }
  };

  function onKey(event) {
    if (immersive() && event.key === 'Tab') showControls();
    if (keepTabInside(event)) return;
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var action = Object.prototype.hasOwnProperty.call(KEY_ACTIONS, event.key) ? KEY_ACTIONS[event.key] : null;
    var target = event.target;
    var tag = target && target.tagName;
    // Space and Enter press the focused button.
    if ((event.key === ' ' || event.key === 'Spacebar' || event.key === 'Enter') && tag === 'BUTTON') return;
    if (!action) return;
    // A list or a box keeps its own keys; Escape still leaves the part it is in.
    if (action !== 'leave' && (tag === 'SELECT' || tag === 'INPUT' || tag === 'TEXTAREA')) return;
    var panel = openDialogPanel();
    if (panel) {
      // An open dialog takes every key of the page; Escape closes it.
      event.preventDefault();
      if (action === 'leave') closeDialog();
      return;
    }
    if (!pictureActions[action]) return;
    if (action !== 'leave' && pictures.count === 0) return;
    if (pictureActions[action]() === false) return;
    event.preventDefault();
  }

  /* Full screen: the whole page, laid out as on a phone. */
  function canFullScreen() {
    var root = document.documentElement;
    return !!(root.requestFullscreen || root.webkitRequestFullscreen);
  }

  function toggleFullScreen() {
    var root = document.documentElement;
    var done;
    if (fullScreenElement()) done = (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    else if (canFullScreen()) done = (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
    if (done && done.catch) done.catch(function () {});
  }

  function showFullScreenButton() {
    var button = byId('fullscreen');
    button.textContent = fullScreenElement() ? '退出全屏' : '全屏';
    button.title = fullScreenElement() ? '退出全屏（Esc）' : '全屏显示图片（F11）';
  }

  /* The music: a list of album tracks played in order. A track that fails is
     skipped for the rest of the pass through the list; a pass begins again with
     a new list, the user's next or previous, or a track played through. When no
     track of the list is left to try, the music stops. */
  var music = {
    list: [],
    place: -1,
    step: 1, // the direction the list is travelled in: 1, or -1 after "previous"
    repeat: 'all', // 'none', 'one' or 'all'
    failed: {}, // album tracks that failed in this pass
    paused: true,
    stopped: true,
    started: false, // until the first track is asked for
    listeners: []
  };

  /* Skipping failed tracks, the rule PlaceToTry in viewer/core/playlist.h is for
     the viewers: from `from`, in the direction `step` and round the list, the
     first place whose track has not failed; -1 when every one has. */
  function placeToTry(list, from, failed, step) {
    var length = list.length;
    if (from < 0 || from >= length) return -1;
    for (var tries = 0; tries < length; tries++) {
      var place = (((from + tries * step) % length) + length) % length;
      if (!failed[list[place]]) return place;
    }
    return -1;
  }

  function musicChanged() {
    for (var i = 0; i < music.listeners.length; i++) music.listeners[i]();
  }

  function currentTrack() {
    return music.place >= 0 && music.place < music.list.length ? music.list[music.place] : -1;
  }

  function playable(track) {
    return album.tracks[track].play ? 'Data/' + album.tracks[track].play : null;
  }

  // Plays the track at `place`, or the one placeToTry finds past it.
  function playFrom(place, step) {
    music.step = step;
    place = placeToTry(music.list, place, music.failed, step);
    if (place < 0) {
      stopMusic();
      return;
    }
    var player = byId('player');
    music.place = place;
    var track = currentTrack();
    var source = playable(track);
    if (!source) {
      trackFailed('Data/' + album.tracks[track].file);
      return;
    }
    music.started = true;
    music.stopped = false;
    music.paused = false;
    hideStart();
    player.setAttribute('src', source);
    resume();
    musicChanged();
  }

  function resume() {
    var player = byId('player');
    var started = player.play();
    if (started && started.catch) {
      started.catch(function (error) {
        // Sound waits for a gesture: the start button asks for one.
        if (error && error.name === 'NotAllowedError') {
          music.paused = true;
          byId('start').hidden = false;
          musicChanged();
        }
      });
    }
  }

  function stopMusic() {
    var player = byId('player');
    player.pause();
    player.removeAttribute('src');
    music.stopped = true;
    music.paused = true;
    musicChanged();
  }

  function trackFailed(file) {
    reportMissing(file);
    music.failed[currentTrack()] = true;
    playFrom(music.place, music.step);
  }

  function trackEnded() {
    music.failed = {};
    var place = music.repeat === 'one' ? music.place : music.place + 1;
    if (place >= music.list.length) place = music.repeat === 'all' ? 0 : -1;
    if (place < 0) stopMusic();
    else playFrom(place, 1);
  }

  function playTracks(list) {
    music.list = list.slice();
    music.failed = {};
    if (music.list.length === 0) stopMusic();
    else playFrom(0, 1);
  }

  function stepMusic(delta) {
    var length = music.list.length;
    if (length === 0) return;
    music.failed = {};
    playFrom((((music.place < 0 ? 0 : music.place) + delta) % length + length) % length, delta < 0 ? -1 : 1);
  }

  function toggleMusic() {
    var player = byId('player');
    if (music.list.length === 0) return;
    if (music.stopped) {
      playTracks(music.list);
      return;
    }
    if (player.paused) {
      music.paused = false;
      resume();
    } else {
      music.paused = true;
      player.pause();
    }
    musicChanged();
  }

  function allTracks() {
    var list = [];
    for (var i = 0; i < album.tracks.length; i++) list.push(i);
    return list;
  }

  /* Where the track is, how long it is, and a bar to move in it. */
  var seeking = false;

  function showTime() {
    var player = byId('player');
    var seek = byId('seek');
    var length = player.duration;
    var known = !music.stopped && isFinite(length) && length > 0;
    var text = music.stopped ? '' : clock(player.currentTime) + (known ? ' / ' + clock(length) : '');
    byId('track-time').textContent = text;
    seek.disabled = !known;
    seek.setAttribute('aria-valuetext', text || '没有播放');
    if (!seeking) seek.value = known ? String(Math.round((player.currentTime / length) * 1000)) : '0';
  }

  function setUpSeek() {
    var player = byId('player');
    var seek = byId('seek');
    var changes = ['timeupdate', 'durationchange', 'loadedmetadata', 'emptied', 'ended'];
    for (var i = 0; i < changes.length; i++) player.addEventListener(changes[i], showTime);
    seek.addEventListener('input', function () {
      seeking = true;
      if (isFinite(player.duration) && player.duration > 0) {
        player.currentTime = (Number(seek.value) / 1000) * player.duration;
      }
    });
    seek.addEventListener('change', function () {
      seeking = false;
      showTime();
    });
    music.listeners.push(showTime);
  }

  /* Setting the page up. */
  function hideStart() {
    byId('start').hidden = true;
  }

  function start() {
    hideStart();
    setSlideshow(true);
    if (music.stopped) playTracks(music.list);
    else if (byId('player').paused) toggleMusic();
  }

  // The album's own name heads the page (the writer put it into the tab's
  // title); an album without one keeps the page's own words.
  function showName() {
    var name = album.name || '';
    if (!name) return;
    byId('album-name').textContent = name;
  }

  function init() {
    var player = byId('player');
    var photo = byId('photo');
    photo.addEventListener('load', photoLoaded);
    photo.addEventListener('error', photoFailed);
    var sides = [byId('photo-before'), byId('photo-after')];
    for (var s = 0; s < sides.length; s++) {
      sides[s].addEventListener('error', function (event) {
        event.target.removeAttribute('src');
      });
    }
    player.addEventListener('ended', trackEnded);
    player.addEventListener('error', function () {
      if (player.getAttribute('src')) trackFailed(player.getAttribute('src'));
    });
    player.addEventListener('play', musicChanged);
    player.addEventListener('pause', musicChanged);
    document.addEventListener('keydown', onKey);
    setUpGestures();
    setUpSeek();
    showName();

    var buttons = document.getElementsByTagName('button');
    for (var i = 0; i < buttons.length; i++) keepFocus(buttons[i]);
    byId('prev').addEventListener('click', function () { showPicture(pictures.current - 1); });
    byId('next').addEventListener('click', function () { showPicture(pictures.current + 1); });
    byId('start').addEventListener('click', start);
    byId('music-pause').addEventListener('click', toggleMusic);
    byId('music-next').addEventListener('click', function () { stepMusic(1); });
    byId('overview-open').addEventListener('click', openOverview);
    byId('overview-close').addEventListener('click', closeDialog);
    byId('caption').addEventListener('click', function () { setInfoOpen(!body.classList.contains('info-open')); });
    if (byId('info-open')) byId('info-open').addEventListener('click', function () { setInfoOpen(true); });
    if (byId('info-close')) byId('info-close').addEventListener('click', function () { setInfoOpen(false); });
    // Clicking a dialog's dark surround closes it.
    var panels = document.querySelectorAll('.dialog');
    for (var p = 0; p < panels.length; p++) {
      panels[p].addEventListener('click', function (event) {
        if (event.target === event.currentTarget) closeDialog();
      });
    }
    var controls = byId('bar') || byId('side');
    controls.addEventListener('click', showControls);
    controls.addEventListener('focusin', showControls);
    document.addEventListener('mousemove', function () {
      if (fullScreenElement()) showControls();
    });

    var fullscreen = byId('fullscreen');
    if (canFullScreen()) {
      fullscreen.addEventListener('click', toggleFullScreen);
      var changed = function () {
        showFullScreenButton();
        updateLayout();
      };
      document.addEventListener('fullscreenchange', changed);
      document.addEventListener('webkitfullscreenchange', changed);
    } else {
      fullscreen.hidden = true;
    }
    if (phoneQuery) {
      if (phoneQuery.addEventListener) phoneQuery.addEventListener('change', updateLayout);
      else if (phoneQuery.addListener) phoneQuery.addListener(updateLayout);
    }
    window.addEventListener('resize', function () {
      resetView(false);
      placeCaption();
    });
    window.addEventListener('hashchange', function () {
      var index = pictureFromLink();
      if (index >= 0 && index !== pictures.current) showPicture(index);
    });
    updateLayout();

    for (var m = 0; m < album.missing.length; m++) reportMissing(album.missing[m]);
    music.list = allTracks();
    if (lacking) {
      // Without its list the page has nothing to show: it says which file is gone.
      photo.hidden = true;
      byId('photo-missing').textContent =
        '这本像册缺少文件 Web/album.js，图片和音乐的清单都在这个文件里，没有它就什么也显示不了。' +
        '请把整个像册文件夹重新复制一份再打开。';
      byId('photo-missing').hidden = false;
      reportMissing('Web/album.js');
      byId('overview-open').disabled = true;
    } else if (pictures.count === 0) {
      photo.hidden = true;
      byId('photo-missing').textContent = '这本像册里没有图片。';
      byId('photo-missing').hidden = false;
      byId('overview-open').disabled = true;
    } else {
      var first = pictureFromLink();
      showPicture(first < 0 ? 0 : first);
    }
    byId('start').hidden = lacking || (pictures.count === 0 && album.tracks.length === 0);
    musicChanged();
  }

  return {
    album: album,
    byId: byId,
    shown: shown,
    trackName: trackName,
    musicAtRest: musicAtRest,
    reportMissing: reportMissing,
    pictures: pictures,
    showPicture: showPicture,
    setSlideshow: setSlideshow,
    makeTile: makeTile,
    roving: roving,
    setRovingStop: setRovingStop,
    openDialog: openDialog,
    closeDialog: closeDialog,
    music: music,
    currentTrack: currentTrack,
    playTracks: playTracks,
    allTracks: allTracks,
    stepMusic: stepMusic,
    toggleMusic: toggleMusic,
    placeToTry: placeToTry,
    view: function () { return { scale: view.scale, x: view.x, y: view.y }; },
    init: init
  };
})();
