/* What both album pages share: the pictures and their slideshow, the music, the
   notice of missing files and the start button. The album's texts come from
   album.js as data and reach the page only through textContent.
   Plain scripts, not modules: the page opens from file://, where browsers refuse
   to load a module script. No arrow functions either: the browsers of phones
   from before 2016 (iOS 9, Android 4) do not know them. */
var AlbumPage = (function () {
  'use strict';

  var SLIDESHOW_MS = 5000;

  var album = window.ALBUM || { fields: { pictures: [], tracks: [] }, pictures: [], tracks: [], missing: [] };

  function byId(id) {
    return document.getElementById(id);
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

  // A placeholder of a picture's field shows as a dash.
  function shown(text) {
    return !text || Object.prototype.hasOwnProperty.call(picturePlaceholders, text) ? '—' : text;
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

  // Buttons take no focus from the mouse, so that the space bar and the arrows
  // always reach the page's own keys.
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

  /* The pictures. */
  var pictures = {
    count: album.pictures.length,
    current: -1,
    running: false,
    timer: null,
    listeners: [], // told of every picture shown
    slideshowListeners: [] // told when the slideshow starts or stops
  };

  function picturePath(index) {
    return 'Data/' + album.pictures[index].photo;
  }

  function schedule() {
    clearTimeout(pictures.timer);
    pictures.timer = pictures.running
      ? setTimeout(function () { showPicture(pictures.current + 1); }, SLIDESHOW_MS)
      : null;
  }

  function showPicture(index) {
    var count = pictures.count;
    if (count === 0) return;
    index = ((index % count) + count) % count;
    pictures.current = index;
    var picture = album.pictures[index];
    var photo = byId('photo');
    byId('photo-missing').hidden = true;
    photo.hidden = false;
    photo.setAttribute('src', picturePath(index));
    photo.alt = shown(picture.title);
    byId('position').textContent = index + 1 + ' / ' + count;
    byId('title').textContent = shown(picture.title);
    for (var i = 0; i < pictures.listeners.length; i++) pictures.listeners[i](index, picture);
    // The next picture is fetched while this one is looked at.
    if (count > 1) new Image().src = picturePath((index + 1) % count);
    schedule();
  }

  function setSlideshow(running) {
    pictures.running = running && pictures.count > 0;
    schedule();
    for (var i = 0; i < pictures.slideshowListeners.length; i++) {
      pictures.slideshowListeners[i](pictures.running);
    }
  }

  function photoFailed() {
    var index = pictures.current;
    var photo = byId('photo');
    if (index < 0 || photo.getAttribute('src') !== picturePath(index)) return;
    photo.hidden = true;
    var line = byId('photo-missing');
    line.textContent = '第 ' + (index + 1) + ' 张图片缺失或已损坏，无法显示';
    line.hidden = false;
    reportMissing(picturePath(index));
  }

  /* The viewers' keys, as the table in viewer/core/viewerkeys.h has them: each
     key's action. ('Left', 'Right', 'Spacebar' and 'Esc' are older browsers'
     names of the same keys.) */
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
    slideshow: function () { setSlideshow(!pictures.running); }
  };

  // The album's own page takes actions before the pictures do: each taker
  // returns true for an action it has taken.
  var keyTakers = [];
  function takeKeys(taker) {
    keyTakers.push(taker);
  }

  function onKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var action = Object.prototype.hasOwnProperty.call(KEY_ACTIONS, event.key) ? KEY_ACTIONS[event.key] : null;
    if (!action) return;
    // A list or a box keeps its own keys; Escape still leaves the part it is in.
    var target = event.target;
    if (action !== 'leave' && target && (target.tagName === 'SELECT' || target.tagName === 'INPUT')) return;
    for (var i = 0; i < keyTakers.length; i++) {
      if (keyTakers[i](action)) {
        event.preventDefault();
        return;
      }
    }
    if (!pictureActions[action]) return;
    event.preventDefault();
    pictureActions[action]();
  }

  // A swipe across the picture turns it like the arrows.
  function watchSwipes(frame) {
    var startX = null;
    var startY = 0;
    frame.addEventListener('touchstart', function (event) {
      if (event.touches.length !== 1) { startX = null; return; }
      startX = event.touches[0].clientX;
      startY = event.touches[0].clientY;
    }, { passive: true });
    frame.addEventListener('touchend', function (event) {
      if (startX === null) return;
      var dx = event.changedTouches[0].clientX - startX;
      var dy = event.changedTouches[0].clientY - startY;
      startX = null;
      if (Math.abs(dx) > 40 && Math.abs(dx) > Math.abs(dy)) showPicture(pictures.current + (dx < 0 ? 1 : -1));
    });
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

  /* Setting the page up. */
  function start() {
    byId('start').hidden = true;
    setSlideshow(true);
    if (music.stopped) playTracks(music.list);
    else if (byId('player').paused) toggleMusic();
  }

  function init() {
    var player = byId('player');
    var photo = byId('photo');
    photo.addEventListener('error', photoFailed);
    player.addEventListener('ended', trackEnded);
    player.addEventListener('error', function () {
      if (player.getAttribute('src')) trackFailed(player.getAttribute('src'));
    });
    player.addEventListener('play', musicChanged);
    player.addEventListener('pause', musicChanged);
    document.addEventListener('keydown', onKey);
    watchSwipes(byId('frame'));

    var buttons = document.getElementsByTagName('button');
    for (var i = 0; i < buttons.length; i++) keepFocus(buttons[i]);
    byId('prev').addEventListener('click', function () { showPicture(pictures.current - 1); });
    byId('next').addEventListener('click', function () { showPicture(pictures.current + 1); });
    byId('start').addEventListener('click', start);
    byId('music-pause').addEventListener('click', toggleMusic);
    byId('music-next').addEventListener('click', function () { stepMusic(1); });

    for (var m = 0; m < album.missing.length; m++) reportMissing(album.missing[m]);
    music.list = allTracks();
    if (pictures.count === 0) {
      photo.hidden = true;
      byId('photo-missing').textContent = '这本像册里没有图片。';
      byId('photo-missing').hidden = false;
    } else {
      showPicture(0);
    }
    byId('start').hidden = false;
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
    music: music,
    currentTrack: currentTrack,
    playTracks: playTracks,
    allTracks: allTracks,
    stepMusic: stepMusic,
    toggleMusic: toggleMusic,
    takeKeys: takeKeys,
    placeToTry: placeToTry,
    init: init
  };
})();
